#include "margin/marginpassinput.h"

#include "foundation/con3.h"

#include <QSet>
#include <QSqlQuery>

namespace margin {
namespace {

// One shared copy of each repeated text (client codes, symbols, exchanges):
// a day's positions repeat a few thousand texts hundreds of thousands of times.
class TextPool {
public:
    QString operator()(const QVariant& v)
    {
        if (v.isNull())
            return {};
        const QString text = v.toString();
        const auto it = m_texts.constFind(text);
        if (it != m_texts.cend())
            return *it;
        m_texts.insert(text);
        return text;
    }

private:
    QSet<QString> m_texts;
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

void loadPositions(Con3& con, const LoadScope& scope, MarginPassInput& in, TextPool& pool)
{
    // Only the columns this pass computes with: a day holds hundreds of
    // thousands of positions.
    QString sql = "SELECT CODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, NET_QTY, "
                  "MULTIPLIER, MKTLOT, ADDMARGIN";
    if (scope.positionValues)
        sql += ", EXPO";
    if (scope.spreadRows)
        sql += ", CLOSE_RATE";
    in.positions.reserve(static_cast<size_t>(con.scalar("SELECT COUNT(*) FROM NETPOS").toLongLong()));
    QSqlQuery q = run(con, sql + " FROM NETPOS WHERE CODE IS NOT NULL");
    const int closeRate = scope.positionValues ? 12 : 11;
    while (q.next()) {
        Position p;
        p.client = pool(q.value(0));
        p.exchange = pool(q.value(1));
        p.symbol = pool(q.value(2));
        p.instrumentType = pool(q.value(3));
        p.expiry = Con3::toDate(q.value(4));
        p.optionType = pool(q.value(5));
        p.strike = optionalNumber(q.value(6));
        p.netQty = number(q.value(7));
        p.multiplier = number(q.value(8));
        p.mktLot = number(q.value(9));
        p.addMargin = number(q.value(10));
        if (scope.positionValues)
            p.expo = number(q.value(11));
        if (scope.spreadRows)
            p.closeRate = number(q.value(closeRate));
        in.positions.push_back(std::move(p));
    }
    in.positionsMarked = con.exists("SELECT 1 FROM NETPOS WHERE BEN_FLAG = 'Y' OR MGN_QTY IS NOT NULL");
}

// NCDEX and platform trades of live expiries, summed per series and by the two
// distinctions their readers make.
void loadTrades(Con3& con, const QDate& workDate, MarginPassInput& in, TextPool& pool)
{
    QSqlQuery q = run(con,
                      "SELECT CLIENTCODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, "
                      "CARRIED, BYDATE, SUM(TRN_QTY) FROM ("
                      "SELECT CLIENTCODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, "
                      "TRN_QTY, CASE WHEN TRADESTATUS IN ('BF', 'CF') THEN 1 ELSE 0 END AS CARRIED, "
                      "CASE WHEN TRADE_DATE <= ? THEN 1 ELSE 0 END AS BYDATE "
                      "FROM COTRNMAST WHERE EXCHANGE IN ('NCDEX', 'TAVRO') AND CLIENTCODE IS NOT NULL "
                      "AND EXPIRYDATE >= ?) T "
                      "GROUP BY CLIENTCODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, "
                      "CARRIED, BYDATE",
                      {workDate, workDate});
    while (q.next()) {
        TradeLot t;
        t.client = pool(q.value(0));
        t.exchange = pool(q.value(1));
        t.symbol = pool(q.value(2));
        t.instrumentType = pool(q.value(3));
        t.expiry = Con3::toDate(q.value(4));
        t.optionType = pool(q.value(5));
        t.strike = optionalNumber(q.value(6));
        t.carried = q.value(7).toInt() == 1;
        t.tradedByWorkDate = q.value(8).toInt() == 1;
        t.qty = number(q.value(9));
        in.trades.push_back(std::move(t));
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
    QSqlQuery q = run(con, "SELECT DISTINCT SYMBOL1, SYMBOL2, LOTRATIO2 FROM MARGINBENMST "
                           "ORDER BY SYMBOL1, SYMBOL2, LOTRATIO2");
    while (q.next())
        in.pairs.push_back({q.value(0).toString(), q.value(1).toString(), optionalNumber(q.value(2))});
}

void loadDailyMargins(Con3& con, MarginPassInput& in, TextPool& pool)
{
    QSqlQuery q = run(con, "SELECT EXCHANGE, SYMBOL, EXPIRYDATE, INITMARGIN, EXPMARGIN FROM DLYMGN "
                           "WHERE EXCHANGE IN ('MCX', 'NCDEX')");
    while (q.next())
        in.dailyMargins.push_back({pool(q.value(0)), pool(q.value(1)), Con3::toDate(q.value(2)),
                                   number(q.value(3)), number(q.value(4))});
}

} // namespace

MarginPassInput LoadMarginPassInput(Con3& con, const QDate& workDate, const LoadScope& scope)
{
    MarginPassInput in;
    TextPool pool;
    loadPositions(con, scope, in, pool);
    loadTrades(con, workDate, in, pool);
    in.mcxRisk = loadRisk(con, "REPCAT$_PARAM_FILE", pool);
    in.ncdexRisk = loadRisk(con, "REPCAT$_PARAM_FILE_NCDEX", pool);
    loadPercents(con, in, pool);
    loadMcxMarketLots(con, workDate, in);
    loadClients(con, in);
    loadPairs(con, in);
    if (scope.spreadRows)
        loadDailyMargins(con, in, pool);
    return in;
}

} // namespace margin
