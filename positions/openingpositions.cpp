/*
 * Reads contract terms, checks and writes opening positions in COTRNMAST, and refreshes the
 * multipliers stored there. OpeningPositionFit judges a row's values and OpeningPositionWriter
 * stores them without a fit check of its own, so problem() belongs before add(). Opening positions
 * are told from other rows by TRADESTATUS '13', which the writer sets and the delete, existence
 * and opening-multiplier statements filter on. The writer's finish() must follow its last add().
 */
#include "positions/openingpositions.h"

#include "foundation/con3.h"
#include "foundation/sqldialect.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace positions {

namespace {

// "?, ?, ?" for a list of bound values.
QString placeholders(qsizetype n)
{
    // An empty list yields an empty string, and PostgreSQL rejects IN (), so a caller needs at
    // least one exchange or leaves the clause out.
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QVariantList asValues(const QStringList& texts)
{
    QVariantList values;
    for (const QString& t : texts)
        values << t;
    return values;
}

} // namespace

ContractBook ContractBook::load(Con3& con, const QStringList& exchanges)
{
    ContractBook book;
    QSqlQuery q = con.exec(QStringLiteral("SELECT EXCHANGE, CONTNAME, MKTLOT, COMULTIPLIER FROM COCONTRACTS "
                                          "WHERE EXCHANGE IN (%1)")
                               .arg(placeholders(exchanges.size())),
                           asValues(exchanges));
    while (q.next()) {
        QHash<QString, ContractTerms>& ofExchange = book.m_terms[q.value(0).toString()];
        const QString name = q.value(1).toString();
        if (ofExchange.contains(name))
            continue; // one row per contract; a stray copy changes nothing
        ContractTerms terms;
        if (!q.value(2).isNull())
            terms.marketLot = q.value(2).toDouble();
        if (!q.value(3).isNull())
            terms.multiplier = q.value(3).toDouble();
        ofExchange.insert(name, terms);
    }
    return book;
}

const ContractTerms* ContractBook::find(const QString& exchange, const QString& contractName) const
{
    // The match is exact, letter case included. The pointer leads into the book's own hash, so it
    // is good only while the book lives unchanged.
    const auto ofExchange = m_terms.constFind(exchange);
    if (ofExchange == m_terms.cend())
        return nullptr;
    const auto it = ofExchange->constFind(contractName);
    return it == ofExchange->cend() ? nullptr : &*it;
}

void MissingContracts::add(const QString& contractName, qint64 line, const QString& why)
{
    const QString shown = why.isEmpty() ? contractName : QStringLiteral("%1 (%2)").arg(contractName, why);
    // The reason is part of what counts as a duplicate: a contract missing for two reasons is
    // listed twice, while repeats for one reason keep just the first line's number.
    if (m_names.contains(shown))
        return;
    m_names << shown;
    m_lines << QStringLiteral("%1, line %2").arg(shown).arg(line);
}

QString MissingContracts::listing() const
{
    constexpr int kShown = 20;
    QStringList shown = m_lines.mid(0, kShown);
    // Of 23 entries, 20 are shown, followed by "... and 3 more".
    if (m_lines.size() > kShown)
        shown << QStringLiteral("... and %1 more").arg(m_lines.size() - kShown);
    return shown.join(QLatin1Char('\n'));
}

namespace {

// What varies from one opening position to the next.
const QStringList kVaryingColumns = {"INSTRUMENT_TYPE", "SYMBOL",  "EXPIRYDATE", "STRIKEPRICE", "OPTIONTYPE",
                                     "SECURITYNAME",    "BUYSELLIND", "TRN_QTY", "TRADEPRICE",  "NETPRICE",
                                     "CLIENTCODE",      "ORGCLIENTID", "TMID",    "EXCHANGE",    "MULTIPLIER"};

// What every opening position carries besides: no trade number, no serial.
// A text, or NULL where there is none.
struct FixedValue {
    const char* column;
    const char* text;
};
const FixedValue kFixedValues[] = {
    {"TRADESTATUS", "13"}, {"BOOKTYPE", "RL"},     {"BOOKTYPENAME", "RL"}, {"MKT_TYPE", "01"},
    {"USERID", nullptr},   {"BRANCHID", nullptr},  {"OPENCLOSFLAG", "OPEN"}, {"TRADE_TIME", nullptr},
    {"ORDERNO", nullptr},  {"TRN_SLNO", nullptr},  {"IMP_FLAG", "Y"}};
// Numbers that are 0 on every opening position.
const QStringList kZeroColumns = {"TRADENO", "TRN_BROK", "BROKROUND"};

QStringList writtenColumns()
{
    // OpeningPositionWriter::add appends its values in exactly this order. A column added to
    // kVaryingColumns needs its value at the same place there and in OpeningPositionFit::problem.
    QStringList columns = QStringList{"TRADE_DATE"} + kVaryingColumns;
    for (const FixedValue& v : kFixedValues)
        columns << QString::fromLatin1(v.column);
    return columns + kZeroColumns;
}

enum TextColumn {
    InstrumentType, Symbol, OptionType, SecurityName, BuySell, ClientCode, OrgClientId, MemberCode, Exchange, TextColumns
};

// The running count is told every so many rows: a repaint per row would cost
// more than the row.
constexpr qint64 kProgressStep = 250;

void addNumber(BulkInserter& row, const std::optional<double>& v)
{
    if (v)
        row.addReal(*v);
    else
        row.addNull();
}

} // namespace

// The limits in m_fitted start at 0, so before the first full check only rows of empty texts,
// absent or zero numbers and ordinary dates pass unasked.
OpeningPositionFit::OpeningPositionFit(Con3& con)
    : m_fit(con, QStringLiteral("COTRNMAST"), kVaryingColumns), m_fitted(kVaryingColumns.size(), 0)
{
}

std::optional<QString> OpeningPositionFit::problem(const OpeningPosition& r) const
{
    // What the fit of each value depends on, in the order of the columns: a
    // text's length, a number's magnitude, whether a date is of years 1 to
    // 9999. A value that is no number at all, or such a date, is always checked.
    auto length = [](const QString& t) { return double(t.size()); };
    auto magnitude = [](const std::optional<double>& v) {
        return !v ? 0.0 : std::isfinite(*v) ? std::fabs(*v) : std::numeric_limits<double>::infinity();
    };
    auto dateMeasure = [](const QDate& d) {
        return !d.isValid() || (d.year() >= 1 && d.year() <= 9999) ? 0.0 : std::numeric_limits<double>::infinity();
    };
    // One measure per entry of kVaryingColumns, in its order; the price and the client code appear
    // twice because each fills two columns. m_fitted is indexed the same way, so a shift would
    // compare a value with another column's limit.
    const double measures[] = {length(r.instrumentType), length(r.symbol),     dateMeasure(r.expiry),
                               magnitude(r.strike),      length(r.optionType), length(r.securityName),
                               length(r.buySell),        magnitude(r.quantity), magnitude(r.price),
                               magnitude(r.price),       length(r.clientCode), length(r.clientCode),
                               length(r.memberCode),     length(r.exchange),   magnitude(r.multiplier)};
    static_assert(std::size(measures) == 15);
    bool within = true;
    // After a symbol of 6 characters has passed, one of 4 is accepted unasked, while one of 8
    // stops the loop and sends the whole row to the full check. Infinity exceeds every stored
    // limit, so such values are not skipped.
    for (size_t i = 0; i < std::size(measures) && within; ++i)
        within = measures[i] <= m_fitted[i];
    if (within)
        return std::nullopt;
    const std::optional<QString> why =
        m_fit.problem({r.instrumentType, r.symbol, r.expiry, numberOrNull(r.strike), r.optionType, r.securityName,
                       r.buySell, r.quantity, r.price, r.price, r.clientCode, r.clientCode, r.memberCode, r.exchange,
                       numberOrNull(r.multiplier)});
    // Only a row that passed raises the limits, so a refused value is checked again each time. An
    // infinite measure is kept out: stored once, it would let every later value of that column
    // through.
    if (!why) {
        for (size_t i = 0; i < std::size(measures); ++i)
            if (std::isfinite(measures[i]))
                m_fitted[i] = std::max(m_fitted[i], measures[i]);
    }
    return why;
}

OpeningPositionWriter::OpeningPositionWriter(Con3& con, const QDate& tradeDate, std::function<void(qint64)> progress)
    : m_con(con), m_texts(TextColumns), m_tradeDate(tradeDate), m_progress(std::move(progress))
{
    m_insert = m_con.bulkInsert(QStringLiteral("COTRNMAST"), writtenColumns());
}

OpeningPositionWriter::~OpeningPositionWriter() = default;

void OpeningPositionWriter::add(const OpeningPosition& r)
{
    // Values go in by position. The price is added twice, for TRADEPRICE and NETPRICE, and so is
    // the client code, for CLIENTCODE and ORGCLIENTID.
    BulkInserter& row = *m_insert;
    row.addDate(m_tradeDate);
    m_texts.add(row, InstrumentType, r.instrumentType);
    m_texts.add(row, Symbol, r.symbol);
    row.addDate(r.expiry);
    addNumber(row, r.strike);
    m_texts.add(row, OptionType, r.optionType);
    m_texts.add(row, SecurityName, r.securityName);
    m_texts.add(row, BuySell, r.buySell);
    row.addReal(r.quantity);
    row.addReal(r.price);
    row.addReal(r.price);
    m_texts.add(row, ClientCode, r.clientCode);
    m_texts.add(row, OrgClientId, r.clientCode);
    m_texts.add(row, MemberCode, r.memberCode);
    m_texts.add(row, Exchange, r.exchange);
    addNumber(row, r.multiplier);
    for (const FixedValue& v : kFixedValues) {
        if (v.text)
            row.addText(v.text);
        else
            row.addNull();
    }
    for (qsizetype i = 0; i < kZeroColumns.size(); ++i)
        row.addInteger(0);
    row.endRow();
    if (++m_written % kProgressStep == 0 && m_progress)
        m_progress(m_written);
}

void OpeningPositionWriter::finish()
{
    m_insert->finish();
    if (m_written % kProgressStep != 0 && m_progress)
        m_progress(m_written);
}

void deleteOpeningPositions(Con3& con, const QStringList& exchanges)
{
    // No date narrows this, so the opening positions of the named exchanges go for every trade
    // date; rows of another status stay.
    con.exec(QStringLiteral("DELETE FROM COTRNMAST WHERE TRADESTATUS = '13' AND EXCHANGE IN (%1)")
                 .arg(placeholders(exchanges.size())),
             asValues(exchanges));
}

bool openingPositionsExist(Con3& con, const QStringList& exchanges, const QDate& date)
{
    return con.exists(QStringLiteral("SELECT 1 FROM COTRNMAST WHERE TRADESTATUS = '13' AND EXCHANGE IN (%1) "
                                     "AND TRADE_DATE = ? LIMIT 1")
                          .arg(placeholders(exchanges.size())),
                      asValues(exchanges) << date);
}

void refreshMultipliers(Con3& con, const QDate& date, const QStringList& exchanges)
{
    static const QString contractOfRow =
        QStringLiteral("FROM COCONTRACTS c WHERE c.CONTNAME = COTRNMAST.SECURITYNAME "
                       "AND c.EXCHANGE = COTRNMAST.EXCHANGE");
    // MAX makes the subquery yield one value even if a contract is stored twice. Without EXISTS,
    // rows with no matching contract would have their multiplier set to NULL; with it they keep
    // theirs. Rows of every TRADESTATUS on that date are covered.
    QString sql = QStringLiteral("UPDATE COTRNMAST SET MULTIPLIER = (SELECT MAX(c.COMULTIPLIER) %1) "
                                 "WHERE TRADE_DATE = ? AND EXISTS (SELECT 1 %1)")
                      .arg(contractOfRow);
    QVariantList values{date};
    // An empty list means all exchanges, so the clause is left out.
    if (!exchanges.isEmpty()) {
        sql += QStringLiteral(" AND EXCHANGE IN (%1)").arg(placeholders(exchanges.size()));
        values += asValues(exchanges);
    }
    con.exec(sql, values);
}

void refreshOpeningMultipliers(Con3& con, const QStringList& exchanges)
{
    // Works across all trade dates and has no EXISTS test: an opening position whose contract is
    // not in COCONTRACTS ends with a NULL multiplier, unlike in refreshMultipliers.
    con.exec(QStringLiteral("UPDATE COTRNMAST SET MULTIPLIER = (SELECT MAX(c.COMULTIPLIER) FROM COCONTRACTS c "
                            "WHERE c.CONTNAME = COTRNMAST.SECURITYNAME AND c.EXCHANGE = COTRNMAST.EXCHANGE) "
                            "WHERE TRADESTATUS = '13' AND EXCHANGE IN (%1)")
                 .arg(placeholders(exchanges.size())),
             asValues(exchanges));
}

} // namespace positions
