/*
 * Imports one exchange's closing prices for a trade date from a comma-separated file, or just
 * deletes what is stored for that date. A table of layouts describes each file format by field
 * positions and rules, so one reader serves them all. ClosingRun goes through the whole file
 * first, building rows in memory, then drops repeated lines and sorts, and changes the two price
 * tables last, in a single transaction. A bad line or a refused confirmation therefore leaves the
 * stored prices as they were. Expected refusals come back as a ClosingStop in the result, while an
 * unusable file ends in an exception.
 */
#include "prices/closingfiles.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/delimitedfile.h"
#include "foundation/functions.h"
#include "prices/contractname.h"
#include "prices/fieldvalues.h"
#include "foundation/columnfit.h"
#include "prices/writelocks.h"

#include <QFileInfo>
#include <QHash>
#include <tuple>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <vector>

namespace prices {
namespace {

// What a field gives when it is empty; a rule without a field gives its fixed value.
enum class Empty { Null, Zero, FF, Required };
// Where a strike or option type comes from. A negative field means that the format has none, and
// then the Empty value serves for every line.
struct FieldRule {
    int field;
    Empty empty;
};
// How the expiry enters the contract name.
enum class NameExpiry { AsRead, WithoutDashes, Formatted };
// What a missing file gives.
enum class FileRule { MissingIsInvalid, NameRequired };

// One file format. Positions count from 0, and -1 in a position switches that feature off. Entries
// are filled by position in layoutOf(), so a member added or moved here must be added or moved in
// each table there too.
struct Layout {
    const char* exchange;
    FileRule fileRule;
    bool header;
    int takenField;                      // -1: every line is taken
    std::array<QByteArrayView, 2> taken; // texts of the taken field (exact)
    int firstLineField;                  // -1: no first-line check
    QByteArrayView firstLineText;
    const char* fixedInstrument;         // nullptr: the instrument field below
    int instrumentField;
    int symbolField;
    int expiryField;
    DateReader expiryReader;
    NameExpiry nameExpiry;
    FieldRule strike;
    FieldRule optionType;
    int priceField;
    int symbolPriceField; // the symbol's expiry-day price; -1: the line's own price
    bool contractCheck;   // the contract must be in the contract master
};

// The tables are static, so the returned reference stays valid for the whole program and
// ClosingRun can hold it as a member.
const Layout& layoutOf(ClosingLayout layout)
{
    static const Layout mcxNew{"MCX",           FileRule::MissingIsInvalid,
                               false,           4,
                               {"FUTCOM", "OPTFUT"}, -1, {}, nullptr, 4, 5, 6,
                               readDayMonthYear, NameExpiry::AsRead,
                               {8, Empty::Zero}, {9, Empty::FF}, 14, -1, false};
    // Differs from mcxNew in taking FUTCOM lines alone, reading a compulsory strike from field 1,
    // giving the fixed option type FF and finding the price in field 13 instead of 14.
    static const Layout mcxOld{"MCX",           FileRule::MissingIsInvalid,
                               false,           4,
                               {"FUTCOM", {}},  -1, {}, nullptr, 4, 5, 6,
                               readDayMonthYear, NameExpiry::AsRead,
                               {1, Empty::Required}, {-1, Empty::FF}, 13, -1, false};
    // Takes every line, but the first must have FUTCOM in field 1. This is the one layout with a
    // separate expiry-day price, in field 25 beside the closing price in field 24.
    static const Layout ncdex{"NCDEX",          FileRule::NameRequired,
                              false,            -1,
                              {},               1, "FUTCOM", nullptr, 1, 2, 3,
                              readDayMonthYear, NameExpiry::WithoutDashes,
                              {4, Empty::Null}, {5, Empty::Null}, 24, 25, false};
    // Has a heading line and no usable instrument, strike or option type field: the name starts
    // with the fixed FUTCOM, the strike is 0 and the option type FF.
    static const Layout tavro{"TAVRO",          FileRule::MissingIsInvalid,
                              true,             3,
                              {"Future", {}},   -1, {}, "FUTCOM", -1, 6, 7,
                              readDigitDate,    NameExpiry::Formatted,
                              {-1, Empty::Zero}, {-1, Empty::FF}, 19, -1, true};
    switch (layout) {
    case ClosingLayout::McxNew: return mcxNew;
    case ClosingLayout::McxOld: return mcxOld;
    case ClosingLayout::Ncdex: return ncdex;
    case ClosingLayout::Tavro: return tavro;
    }
    // Reached only by a value outside the enum; it keeps every path returning a layout.
    return mcxNew;
}

// Fields a taken line must have: up to the last position the layout reads.
int fieldsNeeded(const Layout& l)
{
    // Positions start at 0, hence the + 1: mcxNew reads up to field 14 and needs 15 fields, ncdex
    // up to 25 and needs 26. A new position member of Layout belongs in this list as well, or
    // short lines would pass the check.
    return std::max({l.takenField, l.instrumentField, l.symbolField, l.expiryField, l.strike.field,
                     l.optionType.field, l.priceField, l.symbolPriceField}) + 1;
}

bool isTaken(const Layout& l, const DelimitedFile& line)
{
    if (l.takenField < 0)
        return true;
    // A layout with a single text leaves the second one null. Skipping null views stops that
    // unused slot from matching a line whose field is empty.
    for (QByteArrayView t : l.taken)
        if (!t.isNull() && line.is(l.takenField, t))
            return true;
    return false;
}

struct PriceRow {
    QVariantList values;              // the CODAILYPRICE row, in kPriceColumns' order
    // The price identity besides the exchange: contract (as a group of the
    // run's distinct names), strike, and option type for options only.
    qsizetype contract = 0;
    double strike = 0;
    QString optionKey;
    QString symbol;                   // COSYMBOLCLOSPRICE row when the contract expires that day
    bool expiresThatDay = false;
    QVariant symbolPrice;
};

// Turns a field into a column value under its rule. An absent or empty field gives the rule's
// substitute, typed as double or string even when null. Required has no substitute: it leaves the
// switch, and requiredNumber() deals with the empty field.
QVariant ruleValue(const DelimitedFile& line, const FieldRule& rule, bool number, const QString& what)
{
    if (rule.field < 0 || line.raw(rule.field).isEmpty()) {
        switch (rule.empty) {
        case Empty::Null: return number ? QVariant(QMetaType::fromType<double>()) : QVariant(QMetaType::fromType<QString>());
        case Empty::Zero: return 0.0;
        case Empty::FF: return QStringLiteral("FF");
        case Empty::Required: break;
        }
    }
    if (!number)
        return line.text(rule.field);
    return rule.empty == Empty::Required ? QVariant(requiredNumber(line, rule.field, what))
                                         : numberOrNull(line, rule.field, what);
}

// The expiry as it appears in the contract name. For 20-JAN-2025, AsRead keeps the text and
// WithoutDashes gives 20JAN2025; Formatted ignores the file's spelling and writes the parsed date.
QString expiryInName(const Layout& l, const DelimitedFile& line, const QDate& expiry)
{
    switch (l.nameExpiry) {
    case NameExpiry::AsRead: return line.trimmed(l.expiryField);
    case NameExpiry::WithoutDashes: return line.trimmed(l.expiryField).remove(QLatin1Char('-'));
    case NameExpiry::Formatted: return dates::format(expiry, "ddMONyyyy");
    }
    return {};
}

// The TAVRO contracts of the contract master, as symbol and expiry ddmmyyyy.
QSet<QString> tavroContracts(Con3& con)
{
    // readFile() looks up the same symbol|expiry key, built from the line's text and not from a
    // parsed date. Separator and date format must agree in both places, or no contract would be
    // found.
    QSet<QString> keys;
    QSqlQuery q = con.exec(QStringLiteral("SELECT SYMBOL, EXPIRYDATE FROM COCONTRACTS WHERE EXCHANGE = 'TAVRO'"));
    while (q.next())
        keys.insert(q.value(0).toString() + QLatin1Char('|') + dates::format(Con3::toDate(q.value(1)), "ddmmyyyy"));
    return keys;
}

// The order matters beyond the SQL: readRow() fills PriceRow::values in it, write() adds its
// fields in it, and both, like symbolRow(), use fixed indexes such as 2 for the name and 5 for the
// price.
const QStringList kPriceColumns{"WDATE", "EXCHANGE", "CONTNAME", "STRIKEPRICE", "OPTIONTYPE", "CLOSPRICE", "EXPIRYDATE"};
const QStringList kSymbolColumns{"WDATE", "SYMBOL", "CLOSPRICE", "EXCHANGE"};

// Clears both tables together, since a symbol price belongs to the price rows of the same date and
// exchange. Both callers hold kPriceTableLock within a transaction when they call it.
void deleteStoredPrices(Con3& con, const QDate& date, const QString& exchange)
{
    con.exec(QStringLiteral("DELETE FROM CODAILYPRICE WHERE WDATE = ? AND EXCHANGE = ?"), {date, exchange});
    con.exec(QStringLiteral("DELETE FROM COSYMBOLCLOSPRICE WHERE WDATE = ? AND EXCHANGE = ?"), {date, exchange});
}

// The COSYMBOLCLOSPRICE row of a price that expires on the trade date, in
// kSymbolColumns' order.
QVariantList symbolRow(const PriceRow& row, const QDate& tradeDate)
{
    return {tradeDate, row.symbol, row.symbolPrice, row.values[1]};
}

// The state of a single import; m_rows, m_contracts and m_replaced are not reset, so an object
// serves for one go(). It keeps references to the connection, the request and the hooks, which
// must outlive it.
class ClosingRun {
public:
    ClosingRun(Con3& con, const ClosingImport& run, const ImportHooks& hooks)
        : m_con(con), m_run(run), m_hooks(hooks), m_layout(layoutOf(run.layout)), m_exchange(exchangeOf(run.layout)),
          m_counter(hooks)
    {
    }

    ClosingResult go()
    {
        const QDate tradeDate = GetOraDate(m_run.tradeDate);
        // Deleting needs no file, so this path returns before any check of the file name and gives
        // a default result.
        if (m_run.deleteOnly) {
            Transaction tx(m_con);
            m_con.lockExclusive(kPriceTableLock);
            deleteStoredPrices(m_con, tradeDate, m_exchange);
            tx.commit();
            return {};
        }
        // The trade date is the screen's; from here on an error names the file.
        return namingFile(m_run.fileName, [&] { return importFile(tradeDate); });
    }

private:
    ClosingResult importFile(const QDate& tradeDate)
    {
        if (const std::optional<ClosingStop> why = fileCheck())
            return stop(*why);
        if (const std::optional<ClosingStop> why = readFile(tradeDate))
            return stop(*why);
        // Asked after the file has proved readable and before write() opens its transaction, so
        // the table lock is not held while the user decides. Without a confirmReimport hook,
        // existing prices count as a refusal.
        if (m_con.exists(QStringLiteral("SELECT 1 FROM CODAILYPRICE WHERE WDATE = ? AND EXCHANGE = ?"),
                         {tradeDate, m_exchange})
            && !(m_hooks.confirmReimport && m_hooks.confirmReimport()))
            return stop(ClosingStop::Declined);
        write(tradeDate);
        ClosingResult result;
        // The counter is advanced once for each taken line, before settle() drops repeats. With
        // 100 taken lines of which 3 are superseded, 97 rows are stored and m_replaced is 3.
        result.count = m_counter.count();
        result.replaced = m_replaced;
        return result;
    }

    // m_detail is filled only when a contract is missing from the master; for the other stops it
    // is empty.
    ClosingResult stop(ClosingStop why) const
    {
        ClosingResult r;
        r.stop = why;
        r.detail = m_detail;
        return r;
    }

    std::optional<ClosingStop> fileCheck() const
    {
        // NameRequired checks just that a name was given; whether the file exists is left to the
        // open() in readFile().
        if (m_layout.fileRule == FileRule::NameRequired)
            return m_run.fileName.isEmpty() ? std::optional(ClosingStop::NoFileName) : std::nullopt;
        return m_run.fileName.isEmpty() || !QFileInfo(m_run.fileName).isFile()
            ? std::optional(ClosingStop::MissingFile)
            : std::nullopt;
    }

    // Reads and checks every line without changing the database, leaving the result in m_rows and
    // m_store. Returns a stop for a wrong exchange or an unknown contract, and nullopt when
    // write() may follow.
    std::optional<ClosingStop> readFile(const QDate& tradeDate)
    {
        DelimitedFile line(m_run.fileName, ',');
        line.open();
        if (m_layout.header && !line.next())
            throw DbError(QStringLiteral("The file %1 has no heading line").arg(m_run.fileName));
        // The first price line is read ahead of the loop because the exchange check needs it; the
        // do-while then handles this same line before it moves on.
        if (!line.next())
            throw DbError(QStringLiteral("The file %1 has no price line").arg(m_run.fileName));
        if (m_layout.firstLineField >= 0 && !line.is(m_layout.firstLineField, m_layout.firstLineText))
            return ClosingStop::WrongExchange;
        const QSet<QString> contracts = m_layout.contractCheck ? tavroContracts(m_con) : QSet<QString>();
        const RowFit limits(m_con, QStringLiteral("CODAILYPRICE"), kPriceColumns);
        const RowFit symbolLimits(m_con, QStringLiteral("COSYMBOLCLOSPRICE"), kSymbolColumns);
        const int needed = fieldsNeeded(m_layout);
        // Room for the lines a file of this size holds (within reason: the
        // file may be anything).
        m_rows.reserve(size_t(std::clamp<qint64>(QFileInfo(m_run.fileName).size() / 64, 0, 1000000)));
        do {
            // Only the field that decides whether the line is taken is demanded at first, so
            // shorter lines of other kinds can be skipped. The full field count is demanded once
            // the line is known to be taken.
            line.need(std::max(m_layout.takenField, 0) + 1);
            if (!isTaken(m_layout, line))
                continue;
            line.need(needed);
            if (m_layout.contractCheck) {
                const QString key = line.trimmed(m_layout.symbolField) + QLatin1Char('|') + line.text(m_layout.expiryField);
                // One unknown contract ends the whole import, not just this line; nothing has been
                // written by then.
                if (!contracts.contains(key)) {
                    m_detail = QStringLiteral("Line %1 of %2: %3 expiring %4")
                                   .arg(line.lineNumber())
                                   .arg(line.path(), line.trimmed(m_layout.symbolField), line.text(m_layout.expiryField));
                    return ClosingStop::ContractMissing;
                }
            }
            PriceRow row = readRow(line, tradeDate);
            // Checked here, while the line is at hand for the message and before the stored prices
            // are deleted, instead of letting the insert fail midway.
            if (const std::optional<QString> problem = limits.problem(row.values))
                line.fail(*problem);
            if (row.expiresThatDay) {
                if (const std::optional<QString> problem = symbolLimits.problem(symbolRow(row, tradeDate)))
                    line.fail(*problem);
            }
            // The row is moved away, so it must not be used after this call.
            keep(std::move(row));
            m_counter.add();
        } while (line.next());
        // The stored prices of the date are replaced: a file that gives none
        // replaces nothing.
        if (m_rows.empty())
            throw DbError(QStringLiteral("The file %1 holds no price line of this layout; the stored prices are "
                                         "unchanged.")
                              .arg(m_run.fileName));
        m_counter.show();
        settle();
        return std::nullopt;
    }

    PriceRow readRow(const DelimitedFile& line, const QDate& tradeDate) const
    {
        const Layout& l = m_layout;
        PriceRow row;
        const QDate expiry = requiredDate(line, l.expiryField, l.expiryReader, QStringLiteral("the expiry date"));
        const QString instrument = l.fixedInstrument ? QString::fromLatin1(l.fixedInstrument) : line.trimmed(l.instrumentField);
        row.values = {tradeDate,
                      m_exchange,
                      instrument + line.trimmed(l.symbolField) + expiryInName(l, line, expiry),
                      ruleValue(line, l.strike, true, QStringLiteral("the strike price")),
                      ruleValue(line, l.optionType, false, QString()),
                      numberOrNull(line, l.priceField, QStringLiteral("the closing price")),
                      expiry};
        const QString name = row.values[2].toString();
        // A null strike compares as 0, so a line with an empty strike and one with strike 0 for
        // the same contract are the same price. The stored value in values[3] stays null.
        row.strike = row.values[3].isNull() ? 0.0 : row.values[3].toDouble() + 0.0;
        // Futures get an empty key, so two lines of one future count as repeats even when their
        // option type texts differ.
        row.optionKey = isFuturesName(name) ? QString() : row.values[4].toString();
        row.expiresThatDay = expiry == tradeDate;
        if (row.expiresThatDay) {
            // NCDEX files carry the symbol's own price; the others take the row's.
            if (l.symbolPriceField >= 0) {
                row.symbol = line.trimmed(l.symbolField);
                row.symbolPrice = leadingNumberOf(line, l.symbolPriceField);
            } else {
                row.symbol = symbolOf(name);
                row.symbolPrice = row.values[5];
            }
        }
        return row;
    }

    // Gives each distinct contract name a number in order of first appearance: names B, A, B get
    // 0, 1, 0. Rows stay in file order, which settle() relies on to tell the later of two repeats.
    void keep(PriceRow&& row)
    {
        const QString name = row.values[2].toString();
        auto it = m_contractOf.constFind(name);
        if (it == m_contractOf.cend()) {
            it = m_contractOf.insert(name, qsizetype(m_contracts.size()));
            m_contracts.push_back(name);
        }
        row.contract = *it;
        m_rows.push_back(std::move(row));
    }

    // The rows to store, one per price identity (a repeated line replaces the
    // earlier one), in the order of the table's index (date, exchange,
    // contract) so that the index grows at its end instead of all over.
    void settle()
    {
        // Each contract's place in name order, so that sorting rows compares integers and not
        // strings. For contracts C, A, B, byName becomes 1, 2, 0 and rank 2, 0, 1. Names are
        // distinct, so equal ranks mean the same contract.
        std::vector<qsizetype> rank(m_contracts.size());
        {
            std::vector<qsizetype> byName(m_contracts.size());
            std::iota(byName.begin(), byName.end(), 0);
            std::sort(byName.begin(), byName.end(),
                      [this](qsizetype a, qsizetype b) { return m_contracts[size_t(a)] < m_contracts[size_t(b)]; });
            for (size_t r = 0; r < byName.size(); ++r)
                rank[size_t(byName[r])] = qsizetype(r);
        }
        // std::tie holds references into rank and m_rows, so neither may change size while
        // identities are being compared.
        const auto identity = [&](size_t i) {
            const PriceRow& r = m_rows[i];
            return std::tie(rank[size_t(r.contract)], r.strike, r.optionKey);
        };
        std::vector<size_t> order(m_rows.size());
        std::iota(order.begin(), order.end(), 0);
        // Equal identities are ordered by row index, which puts the latest line last in its group.
        // Without that tie-break std::sort could leave repeats in any order and the wrong price
        // might be kept.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const auto ia = identity(a);
            const auto ib = identity(b);
            return ia < ib || (ia == ib && a < b);
        });
        m_store.clear();
        for (size_t k = 0; k < order.size(); ++k) {
            // Skips a row when the next one has the same identity. If rows 0, 5 and 9 match, 0 and
            // 5 are dropped, m_replaced grows by 2 and 9 is stored.
            if (k + 1 < order.size() && identity(order[k]) == identity(order[k + 1])) {
                ++m_replaced; // the later line of the file wins
                continue;
            }
            m_store.push_back(order[k]);
        }
    }

    void write(const QDate& tradeDate)
    {
        // The delete and both inserts share this transaction, so the date's old prices go only
        // when the new ones are committed. The lock comes before the delete to keep other holders
        // of it out in between.
        Transaction tx(m_con);
        m_con.lockExclusive(kPriceTableLock);
        // Whatever another desk stored meanwhile is replaced as the stored rows are.
        deleteStoredPrices(m_con, tradeDate, m_exchange);
        // Texts are encoded once per contract, option type and date, not per
        // row: formatting every row's two dates alone cost a quarter of the
        // write. Both engines read a DATE column from its ISO text.
        QHash<qint64, QByteArray> isoDates;
        // Returns a reference into the hash, which a later insertion may move; use it before the
        // next call.
        const auto isoDate = [&isoDates](const QDate& d) -> const QByteArray& {
            auto it = isoDates.find(d.toJulianDay());
            if (it == isoDates.end())
                it = isoDates.insert(d.toJulianDay(), d.toString(Qt::ISODate).toLatin1());
            return *it;
        };
        std::vector<QByteArray> names(m_contracts.size());
        for (size_t c = 0; c < m_contracts.size(); ++c)
            names[c] = m_contracts[c].toUtf8();
        QHash<QString, QByteArray> optionTypes;
        const QByteArray exchange = m_exchange.toUtf8();
        const auto prices = m_con.bulkInsert(QStringLiteral("CODAILYPRICE"), kPriceColumns);
        const auto addNumber = [&prices](const QVariant& v) {
            if (v.isNull())
                prices->addNull();
            else
                prices->addReal(v.toDouble());
        };
        // The add calls must follow kPriceColumns, one for each of its seven columns, before
        // endRow().
        for (size_t i : m_store) {
            const PriceRow& row = m_rows[i];
            prices->addText(isoDate(tradeDate));
            prices->addText(exchange);
            prices->addText(names[size_t(row.contract)]);
            addNumber(row.values[3]);
            const QString optionType = row.values[4].toString();
            // Covers the null that the NCDEX layout gives for an empty option type, so the column
            // gets NULL and not an empty text.
            if (optionType.isEmpty()) {
                prices->addNull();
            } else {
                auto it = optionTypes.find(optionType);
                if (it == optionTypes.end())
                    it = optionTypes.insert(optionType, optionType.toUtf8());
                prices->addText(*it);
            }
            addNumber(row.values[5]);
            prices->addText(isoDate(row.values[6].toDate()));
            prices->endRow();
        }
        prices->finish();
        const auto symbols = m_con.bulkInsert(QStringLiteral("COSYMBOLCLOSPRICE"), kSymbolColumns);
        // Goes through m_store and not m_rows, so a superseded line adds no symbol price either.
        for (size_t i : m_store)
            if (m_rows[i].expiresThatDay)
                symbols->addRow(symbolRow(m_rows[i], tradeDate));
        symbols->finish();
        tx.commit();
    }

    Con3& m_con;
    const ClosingImport& m_run;
    const ImportHooks& m_hooks;
    const Layout& m_layout;
    const QString m_exchange;
    ProgressCounter m_counter;
    // Taken lines in file order; settle() sorts indexes and leaves this vector untouched.
    std::vector<PriceRow> m_rows;
    QHash<QString, qsizetype> m_contractOf; // contract name -> index in m_contracts
    std::vector<QString> m_contracts;
    std::vector<size_t> m_store;            // rows of m_rows to store, in order
    qint64 m_replaced = 0;
    QString m_detail;
};

} // namespace

QString exchangeOf(ClosingLayout layout)
{
    return QString::fromLatin1(layoutOf(layout).exchange);
}

ClosingResult importClosingPrices(Con3& con, const ClosingImport& run, const ImportHooks& hooks)
{
    return ClosingRun(con, run, hooks).go();
}

} // namespace prices
