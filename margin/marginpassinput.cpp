#include "margin/marginpassinput.h"

#include "foundation/con3.h"

#include <QSqlQuery>
#include <charconv>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace margin {
namespace {

// One shared copy of each repeated text (client codes, symbols, exchanges):
// a day's positions repeat a few thousand texts hundreds of thousands of times.
class TextPool {
public:
    QString operator()(QStringView text)
    {
        if (text.isEmpty())
            return {};
        const std::u16string_view key(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
        const auto it = m_texts.find(key);
        if (it != m_texts.end())
            return it->second;
        QString kept = text.toString();
        // The key views the kept copy's characters, which never change.
        m_texts.emplace(std::u16string_view(reinterpret_cast<const char16_t*>(kept.utf16()), size_t(kept.size())), kept);
        return kept;
    }
    QString operator()(const QVariant& v) { return v.isNull() ? QString() : (*this)(QStringView(v.toString())); }
    // The same for a bulk read's UTF-8 field; NULL as the empty text.
    QString operator()(const std::optional<QByteArrayView>& utf8)
    {
        if (!utf8 || utf8->isEmpty())
            return {};
        const std::string_view key(utf8->data(), size_t(utf8->size()));
        const auto it = m_utf8.find(key);
        if (it != m_utf8.end())
            return it->second;
        const QString kept = (*this)(QStringView(QString::fromUtf8(*utf8)));
        auto& bytes = m_utf8Keys.emplace_back(key);
        m_utf8.emplace(std::string_view(bytes), kept);
        return kept;
    }

private:
    std::unordered_map<std::u16string_view, QString> m_texts;
    std::unordered_map<std::string_view, QString> m_utf8;
    std::list<std::string> m_utf8Keys; // the keys' bytes, at stable addresses
};

// Several short text columns read as one: each one's length, then their
// texts end to end, so that a row costs the driver one text instead of
// several. Dates travel as their ISO text.
class PackedTexts {
public:
    explicit PackedTexts(QStringList expressions)
        : m_count(static_cast<int>(expressions.size()))
    {
        QStringList lengths;
        for (QString& e : expressions) {
            e = QStringLiteral("COALESCE(%1, '')").arg(e);
            lengths << QStringLiteral("LENGTH(%1)").arg(e);
        }
        m_select = lengths.join(QStringLiteral(", ")) + QStringLiteral(", ") + expressions.join(QStringLiteral(" || "));
    }

    // The select-list part; it takes count() + 1 columns.
    const QString& select() const { return m_select; }
    int columns() const { return m_count + 1; }

    // The texts of the row, from column `first` on; valid until the next row.
    const std::vector<QStringView>& read(const QSqlQuery& q, int first)
    {
        m_text = q.value(first + m_count).toString();
        m_parts.resize(size_t(m_count));
        qsizetype total = 0;
        m_lengths.resize(static_cast<size_t>(m_count));
        for (int i = 0; i < m_count; ++i) {
            m_lengths[size_t(i)] = q.value(first + i).toLongLong();
            total += m_lengths[size_t(i)];
        }
        if (total != m_text.size()) {
            // The database counts characters and a text holds some beyond
            // 16 bits: cut it by characters.
            const QList<uint> chars = m_text.toUcs4();
            qsizetype from = 0;
            m_wide.resize(size_t(m_count));
            for (int i = 0; i < m_count; ++i) {
                m_wide[size_t(i)] = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()) + from,
                                                      m_lengths[size_t(i)]);
                m_parts[size_t(i)] = m_wide[size_t(i)];
                from += m_lengths[size_t(i)];
            }
            return m_parts;
        }
        QStringView rest(m_text);
        for (int i = 0; i < m_count; ++i) {
            m_parts[size_t(i)] = rest.left(m_lengths[size_t(i)]);
            rest = rest.mid(m_lengths[size_t(i)]);
        }
        return m_parts;
    }

private:
    int m_count;
    QString m_select;
    QString m_text;
    std::vector<qsizetype> m_lengths;
    std::vector<QString> m_wide;
    std::vector<QStringView> m_parts;
};

// A date from its ISO text (yyyy-mm-dd, maybe with a time after it).
QDate dateOf(QStringView text)
{
    if (text.size() >= 10 && text[4] == u'-' && text[7] == u'-') {
        int y = 0;
        int m = 0;
        int d = 0;
        bool digits = true;
        for (int i : {0, 1, 2, 3})
            digits = digits && text[i].isDigit(), y = y * 10 + text[i].digitValue();
        for (int i : {5, 6})
            digits = digits && text[i].isDigit(), m = m * 10 + text[i].digitValue();
        for (int i : {8, 9})
            digits = digits && text[i].isDigit(), d = d * 10 + text[i].digitValue();
        if (digits)
            return QDate(y, m, d);
    }
    return text.isEmpty() ? QDate() : Con3::toDate(text.toString());
}

// The same date text follows row after row: parse it once.
class DateCache {
public:
    QDate operator()(QStringView text)
    {
        if (text != m_text) {
            m_text = text.toString();
            m_date = dateOf(text);
        }
        return m_date;
    }
    QDate operator()(const std::optional<QByteArrayView>& latin1)
    {
        const QByteArrayView text = latin1.value_or(QByteArrayView());
        if (text != m_bytes) {
            m_bytes = text.toByteArray();
            m_date = dateOf(QString::fromLatin1(text));
        }
        return m_date;
    }

private:
    QString m_text;
    QByteArray m_bytes;
    QDate m_date;
};

QSqlQuery run(Con3& con, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q = con.prepare(sql);
    // Numbers as doubles straight from the driver, not as decimal texts.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    Con3::execPrepared(q, params);
    return q;
}

double number(const QVariant& v)
{
    return v.isNull() ? 0 : v.toDouble();
}

std::optional<double> optionalNumber(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// A bulk read's number field: its exact decimal text, read as a query reads it.
std::optional<double> optionalNumber(const std::optional<QByteArrayView>& text)
{
    if (!text)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size())
        throw DbError(QStringLiteral("\"%1\" read from the database is not a number").arg(QString::fromUtf8(*text)));
    return value;
}

double number(const std::optional<QByteArrayView>& text)
{
    return optionalNumber(text).value_or(0);
}

// A row of the texts (the expiry's the sixth) then other columns, as one of
// the two reads below gives it: `value` i is the i-th column after the texts.
// The readers of positions and trades take their fields through these.

// The row of a bulk read.
struct BulkRow {
    static constexpr int kTexts = 6;
    const BulkReader& r;
    QString text(TextPool& pool, int i) const { return pool(r.field(i)); }
    QDate date(DateCache& dates) const { return dates(r.field(5)); }
    std::optional<double> optionalNumber(int i) const { return margin::optionalNumber(r.field(kTexts + i)); }
    double number(int i) const { return margin::number(r.field(kTexts + i)); }
    bool flag(int i) const { return r.field(kTexts + i) == QByteArrayView("1"); }
};

// The row of a query, its texts packed into one (PackedTexts).
struct QueryRow {
    const QSqlQuery& q;
    PackedTexts& packed;
    const std::vector<QStringView>* texts = nullptr;

    const std::vector<QStringView>& read()
    {
        if (!texts)
            texts = &packed.read(q, 0);
        return *texts;
    }
    QString text(TextPool& pool, int i) { return pool(read()[size_t(i)]); }
    QDate date(DateCache& dates) { return dates(read()[5]); }
    std::optional<double> optionalNumber(int i) const { return margin::optionalNumber(q.value(packed.columns() + i)); }
    double number(int i) const { return margin::number(q.value(packed.columns() + i)); }
    bool flag(int i) const { return q.value(packed.columns() + i).toInt() == 1; }
};

// The series a row names, into a position or a trade: client, exchange,
// symbol, instrument type, option type and expiry.
template <typename Series, typename Row>
void readSeries(Series& out, TextPool& pool, DateCache& dates, Row& row)
{
    out.client = row.text(pool, 0);
    out.exchange = row.text(pool, 1);
    out.symbol = row.text(pool, 2);
    out.instrumentType = row.text(pool, 3);
    out.optionType = row.text(pool, 4);
    out.expiry = row.date(dates);
}

// One NETPOS row as read: its texts (client, exchange, symbol, instrument
// type, option type), expiry, then the numbers (strike, net quantity,
// multiplier, lots, additional margin), its two flags (no client; marks of
// an earlier pass) and EXPO and CLOSE_RATE as the scope asks.
template <typename Row>
void addPosition(const LoadScope& scope, MarginPassInput& in, TextPool& pool, DateCache& dates, Row& row)
{
    if (row.flag(6))
        in.positionsMarked = true;
    if (row.flag(5))
        return;
    Position p;
    readSeries(p, pool, dates, row);
    p.strike = row.optionalNumber(0);
    p.netQty = row.number(1);
    p.multiplier = row.number(2);
    p.mktLot = row.number(3);
    p.addMargin = row.number(4);
    int next = 7;
    if (scope.positionValues)
        p.expo = row.number(next++);
    if (scope.spreadRows)
        p.closeRate = row.number(next);
    in.positions.push_back(std::move(p));
}

// One trade as read: the texts and expiry as a position's, then its strike,
// whether carried, whether traded by the working date and its quantity.
template <typename Row>
TradeLot tradeOf(TextPool& pool, DateCache& dates, Row& row)
{
    TradeLot lot;
    readSeries(lot, pool, dates, row);
    lot.strike = row.optionalNumber(0);
    lot.carried = row.flag(1);
    lot.tradedByWorkDate = row.flag(2);
    lot.qty = row.number(3);
    return lot;
}

void loadPositions(Con3& con, const LoadScope& scope, MarginPassInput& in, TextPool& pool)
{
    // Only the columns this pass computes with: a day holds hundreds of
    // thousands of positions. One pass over the table: every row tells
    // whether it holds the marks of an earlier pass; the rows without a
    // client are read for that alone.
    const QStringList texts = {"CODE", "EXCHANGE", "SYMBOL", "INSTRUMENT_TYPE", "OPTIONTYPE",
                               "CAST(EXPIRYDATE AS VARCHAR(10))"};
    const QString numbers = "STRIKEPRICE, NET_QTY, MULTIPLIER, MKTLOT, ADDMARGIN";
    const QString flags = "CASE WHEN CODE IS NULL THEN 1 ELSE 0 END, "
                          "CASE WHEN BEN_FLAG = 'Y' OR MGN_QTY IS NOT NULL THEN 1 ELSE 0 END";
    QString values;
    if (scope.positionValues)
        values += ", EXPO";
    if (scope.spreadRows)
        values += ", CLOSE_RATE";
    DateCache dates;
    in.positionsMarked = false;
    // On a server the rows come as one stream; else through a query, with
    // the texts packed into one.
    if (const std::unique_ptr<BulkReader> rows = con.bulkRead(
            "SELECT " + texts.join(", ") + ", " + numbers + ", " + flags + values + " FROM NETPOS")) {
        const BulkRow row{*rows};
        while (rows->next())
            addPosition(scope, in, pool, dates, row);
        return;
    }
    PackedTexts packed(texts);
    QSqlQuery q = run(con, "SELECT " + packed.select() + ", " + numbers + ", " + flags + values + " FROM NETPOS");
    while (q.next()) {
        QueryRow row{q, packed};
        addPosition(scope, in, pool, dates, row);
    }
}

// What tells two trades apart for the NCDEX margin: their series, whether
// carried, whether traded by the working date. The texts are pooled, so equal
// texts share their characters and compare by address.
struct LotKey {
    const QChar* client;
    const QChar* exchange;
    const QChar* symbol;
    const QChar* instrumentType;
    const QChar* optionType;
    qint64 expiry;
    double strike;
    bool hasStrike;
    bool carried;
    bool byWorkDate;

    bool operator==(const LotKey&) const = default;
};

struct LotKeyHash {
    size_t operator()(const LotKey& k) const
    {
        size_t h = std::hash<qint64>()(k.expiry);
        for (const void* p : {static_cast<const void*>(k.client), static_cast<const void*>(k.exchange),
                              static_cast<const void*>(k.symbol), static_cast<const void*>(k.instrumentType),
                              static_cast<const void*>(k.optionType)})
            h = h * 1000003 ^ std::hash<const void*>()(p);
        h = h * 1000003 ^ std::hash<double>()(k.strike);
        return h * 8 + (k.hasStrike ? 4 : 0) + (k.carried ? 2 : 0) + (k.byWorkDate ? 1 : 0);
    }
};

// NCDEX and platform trades of live expiries, summed per series and by the two
// distinctions their readers make. Summed here rather than by the database:
// the trades come unsorted, which a scan gives at once.
void loadTrades(Con3& con, const QDate& workDate, MarginPassInput& in, TextPool& pool)
{
    DateCache dates;
    // About one series per position of these exchanges.
    size_t expected = 0;
    for (const Position& p : in.positions)
        expected += p.exchange != QLatin1String("MCX") ? 1 : 0;
    in.trades.reserve(expected + expected / 4);
    std::unordered_map<LotKey, size_t, LotKeyHash> lots;
    lots.reserve(expected + expected / 4);
    const auto add = [&](TradeLot&& lot) {
        const LotKey key{lot.client.constData(), lot.exchange.constData(), lot.symbol.constData(),
                         lot.instrumentType.constData(), lot.optionType.constData(),
                         lot.expiry.isValid() ? lot.expiry.toJulianDay() : 0, lot.strike.value_or(0),
                         lot.strike.has_value(), lot.carried, lot.tradedByWorkDate};
        const auto [it, added] = lots.try_emplace(key, in.trades.size());
        if (added)
            in.trades.push_back(std::move(lot));
        else
            in.trades[it->second].qty += lot.qty;
    };
    const QStringList texts = {"CLIENTCODE", "EXCHANGE", "SYMBOL", "INSTRUMENT_TYPE", "OPTIONTYPE",
                               "CAST(EXPIRYDATE AS VARCHAR(10))"};
    const auto select = [](const QString& textColumns, const QString& day) {
        return "SELECT " + textColumns + ", STRIKEPRICE, CASE WHEN TRADESTATUS IN ('BF', 'CF') THEN 1 ELSE 0 END, "
               "CASE WHEN TRADE_DATE <= " + day + " THEN 1 ELSE 0 END, TRN_QTY "
               "FROM COTRNMAST WHERE EXCHANGE IN ('NCDEX', 'TAVRO') AND CLIENTCODE IS NOT NULL "
               "AND EXPIRYDATE >= " + day;
    };
    // On a server the rows come as one stream (the day written in, as a
    // stream takes no parameters: digits and dashes of a valid date only).
    if (workDate.isValid()) {
        const QString day = con.dateLiteral(workDate);
        if (const std::unique_ptr<BulkReader> rows = con.bulkRead(select(texts.join(", "), day))) {
            const BulkRow row{*rows};
            while (rows->next())
                add(tradeOf(pool, dates, row));
            return;
        }
    }
    PackedTexts packed(texts);
    QSqlQuery q = run(con, select(packed.select(), con.dateParameter()), {workDate, workDate});
    while (q.next()) {
        QueryRow row{q, packed};
        add(tradeOf(pool, dates, row));
    }
}

RiskTable loadRisk(Con3& con, const QString& table, TextPool& pool)
{
    QString columns = "EXCHANGE, INSTRUMENT_TYPE, SYMBOL, INDEXTYPE, PRICE, EXPDATE, SPREADVAL, DELTA, "
                      "STRIKEPRICE, CALLPUTFLAG";
    for (int i = 1; i <= 16; ++i)
        columns += QStringLiteral(", PARA%1").arg(i, 2, 10, QLatin1Char('0'));
    // No order asked: "the first row found" is the first in the table's own order.
    QSqlQuery q = run(con, QStringLiteral("SELECT %1 FROM %2").arg(columns, Con3::checkedIdentifier(table)));
    QHash<QString, std::vector<RiskRow>> bySymbol;
    while (q.next()) {
        RiskRow r;
        r.exchange = pool(q.value(0));
        r.instrumentType = pool(q.value(1));
        r.symbol = pool(q.value(2));
        r.indexType = pool(q.value(3));
        r.price = optionalNumber(q.value(4));
        r.expiry = Con3::toDate(q.value(5));
        r.spreadVal = number(q.value(6));
        r.delta = number(q.value(7));
        r.strike = optionalNumber(q.value(8));
        r.callPut = pool(q.value(9));
        for (int i = 0; i < 16; ++i)
            r.scenarios[i] = number(q.value(10 + i));
        bySymbol[r.symbol].push_back(std::move(r));
    }
    RiskTable risk;
    for (auto it = bySymbol.begin(); it != bySymbol.end(); ++it)
        risk.insert(it.key(), SymbolRisk(std::move(it.value())));
    return risk;
}

void loadPercents(Con3& con, MarginPassInput& in, TextPool& pool)
{
    QSqlQuery q = run(con, "SELECT ROW_ID, INSTRUMENT, LOTSIZE, MTMVALPER, EXCHANGE, EXPIRYDATE FROM COMTMPER "
                           "WHERE INSTRUMENT IS NOT NULL ORDER BY ROW_ID");
    while (q.next()) {
        ExposurePercent e;
        e.id = q.value(0).toLongLong();
        e.instrument = pool(q.value(1));
        e.lotSize = optionalNumber(q.value(2));
        e.percent = optionalNumber(q.value(3));
        e.exchange = pool(q.value(4));
        e.expiry = Con3::toDate(q.value(5));
        in.percents[e.instrument].push_back(std::move(e));
    }
}

void loadMcxMarketLots(Con3& con, const QDate& workDate, MarginPassInput& in)
{
    QSqlQuery q = run(con, "SELECT SYMBOL, MKTLOT FROM COCONTRACTS WHERE EXCHANGE = 'MCX' AND SYMBOL IS NOT NULL "
                           "AND EXPIRYDATE >= ? ORDER BY SYMBOL, EXPIRYDATE, CONTNAME",
                      {workDate});
    while (q.next()) {
        const QString symbol = q.value(0).toString();
        if (!in.mcxMarketLots.contains(symbol))
            in.mcxMarketLots.insert(symbol, optionalNumber(q.value(1)));
    }
}

void loadClients(Con3& con, MarginPassInput& in)
{
    QSqlQuery q = run(con, "SELECT PAR_CODE, EXPOMGN_PER, GROUPCLIENT FROM PARTYMST WHERE PAR_CODE IS NOT NULL");
    while (q.next())
        in.clients.insert(q.value(0).toString(), ClientMaster{number(q.value(1)), q.value(2).toString()});
}

void loadPairs(Con3& con, MarginPassInput& in)
{
    QSqlQuery q = run(con, "SELECT EXCHANGE, SYMBOL1, SYMBOL2, LOTRATIO2 FROM MARGINBENMST");
    while (q.next())
        in.pairs.push_back(
            {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), optionalNumber(q.value(3))});
}

void loadDailyMargins(Con3& con, MarginPassInput& in, TextPool& pool)
{
    QSqlQuery q = run(con, "SELECT EXCHANGE, SYMBOL, EXPIRYDATE, INITMARGIN, EXPMARGIN FROM DLYMGN "
                           "WHERE EXCHANGE IN ('MCX', 'NCDEX')");
    while (q.next())
        in.dailyMargins.push_back({pool(q.value(0)), pool(q.value(1)), Con3::toDate(q.value(2)),
                                   number(q.value(3)), number(q.value(4))});
}

// Every table of the pass but NETPOS.
void loadMasters(Con3& con, const QDate& workDate, const LoadScope& scope, MarginPassInput& in, TextPool& pool)
{
    loadTrades(con, workDate, in, pool);
    in.mcxRisk = loadRisk(con, "REPCAT$_PARAM_FILE", pool);
    in.ncdexRisk = loadRisk(con, "REPCAT$_PARAM_FILE_NCDEX", pool);
    loadPercents(con, in, pool);
    loadMcxMarketLots(con, workDate, in);
    loadClients(con, in);
    loadPairs(con, in);
    if (scope.spreadRows)
        loadDailyMargins(con, in, pool);
}

} // namespace

MarginPassInput LoadMarginPassInput(Con3& con, const QDate& workDate, const LoadScope& scope)
{
    MarginPassInput in;
    TextPool pool;
    loadPositions(con, scope, in, pool);
    loadMasters(con, workDate, scope, in, pool);
    return in;
}

MarginPassInput LoadMarginPassMasters(Con3& con, const QDate& workDate, const LoadScope& scope)
{
    MarginPassInput in;
    TextPool pool;
    loadMasters(con, workDate, scope, in, pool);
    return in;
}

void LoadMarginPassPositions(Con3& con, const LoadScope& scope, MarginPassInput& in)
{
    TextPool pool;
    loadPositions(con, scope, in, pool);
}

} // namespace margin
