#include "riskdesk/tradesums.h"

#include "foundation/con3.h"

namespace {

// A quantity or value summed; '13' rows are opening positions, every other
// status (NULL included) a trade. The instrument type, symbol and expiry are
// parts of the contract name, so grouping by the name groups by them; they
// are carried along, not sorted on (the longest part of the work). The net
// quantities keep the 4 decimals of a stored quantity: rounding the sum there
// only takes off its binary error.
const char* const kSums = R"(
INSERT INTO {SUMS} (EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, SECURITYNAME, OPTIONTYPE,
    STRIKEPRICE, TRADE_MULT, ON_DAY, N, DAY_N, BUY_QTY, BUY_VALUE, NET_VALUE, DAY_VALUE, DAY_SELL_VALUE)
SELECT t.EXCHANGE, t.CLIENTCODE, MIN(t.INSTRUMENT_TYPE), MIN(t.SYMBOL), MIN(t.EXPIRYDATE), t.SECURITYNAME,
       t.OPTIONTYPE, t.STRIKEPRICE, t.MULTIPLIER,
       MAX(CASE WHEN t.TRADE_DATE = ? THEN 1 ELSE 0 END),
       ROUND(COALESCE(SUM(t.TRN_QTY), 0) * 10000, 0) / 10000.0,
       ROUND(COALESCE(SUM(CASE WHEN t.TRADESTATUS = '13' THEN 0 ELSE t.TRN_QTY END), 0) * 10000, 0) / 10000.0,
       COALESCE(SUM(CASE WHEN t.TRADESTATUS = '13' OR t.TRN_QTY < 0 THEN 0 ELSE t.TRN_QTY END), 0),
       COALESCE(SUM(CASE WHEN t.TRN_QTY > 0 THEN t.TRN_QTY * t.TRADEPRICE ELSE 0 END), 0),
       COALESCE(SUM(t.TRN_QTY * t.TRADEPRICE), 0),
       COALESCE(SUM(CASE WHEN t.TRADESTATUS = '13' THEN 0 ELSE t.TRN_QTY * t.TRADEPRICE END), 0),
       COALESCE(SUM(CASE WHEN t.TRADESTATUS = '13' OR t.TRN_QTY > 0 THEN 0 ELSE -t.TRN_QTY * t.TRADEPRICE END), 0)
FROM COTRNMAST t
WHERE t.TRADE_DATE <= ?
GROUP BY t.SECURITYNAME, t.CLIENTCODE, t.EXCHANGE, t.OPTIONTYPE, t.STRIKEPRICE, t.MULTIPLIER)";

} // namespace

TradeSums TradeSums::Collect(Con3& con, const QDate& day)
{
    if (!day.isValid())
        throw DbError(QStringLiteral("The working date is not a date"));
    // Private to this connection: kept from one cycle to the next, emptied
    // and refilled by each.
    const TradeSums sums(day, con.tempTable(QStringLiteral("CYCLE_TRADE_SUMS")));
    con.exec(sums.into(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS {SUMS} (EXCHANGE VARCHAR(100), CLIENTCODE VARCHAR(100), "
        "INSTRUMENT_TYPE VARCHAR(100), SYMBOL VARCHAR(100), EXPIRYDATE DATE, SECURITYNAME VARCHAR(100), "
        "OPTIONTYPE VARCHAR(100), STRIKEPRICE NUMERIC, TRADE_MULT NUMERIC, ON_DAY INTEGER, N NUMERIC, DAY_N NUMERIC, "
        "BUY_QTY NUMERIC, BUY_VALUE NUMERIC, NET_VALUE NUMERIC, DAY_VALUE NUMERIC, DAY_SELL_VALUE NUMERIC)")));
    con.exec(sums.into(QStringLiteral("DELETE FROM {SUMS}")));
    con.exec(sums.into(QLatin1String(kSums)), {day, day});
    // Fresh statistics, so that the joins on it are planned for its real
    // size (a server keeps none for temporary tables by itself).
    con.exec(sums.into(QStringLiteral("ANALYZE {SUMS}")));
    return sums;
}
