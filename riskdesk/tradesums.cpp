#include "riskdesk/tradesums.h"

#include "foundation/con3.h"
#include "riskdesk/cyclesql.h"

namespace {

// A quantity or value summed; '13' rows are opening positions, every other
// status (NULL included) a trade. The instrument type, symbol and expiry are
// parts of the contract name, so grouping by the name groups by them; they
// are carried along, not sorted on (the longest part of the work). The sums
// are decimal (cyclesql.h): buys and sells of a contract cancel out exactly.
QString sumsSql(const Con3& con)
{
    using cyclesql::total;
    const QString q = QStringLiteral("t.TRN_QTY");
    const QString p = QStringLiteral("t.TRADEPRICE");
    const QString trade = QStringLiteral("CASE WHEN t.TRADESTATUS = '13' THEN 0 ELSE t.TRN_QTY END");
    const QString bought = QStringLiteral("CASE WHEN t.TRADESTATUS = '13' OR t.TRN_QTY < 0 THEN 0 ELSE t.TRN_QTY END");
    const QString boughtOrOpened = QStringLiteral("CASE WHEN t.TRN_QTY > 0 THEN t.TRN_QTY ELSE 0 END");
    const QString sold = QStringLiteral("CASE WHEN t.TRADESTATUS = '13' OR t.TRN_QTY > 0 THEN 0 ELSE -t.TRN_QTY END");
    const auto sum = [&](const QStringList& factors) {
        return QStringLiteral("COALESCE(%1, 0)").arg(total(con, factors));
    };
    return QStringLiteral(R"(
INSERT INTO {SUMS} (EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, SECURITYNAME, OPTIONTYPE,
    STRIKEPRICE, TRADE_MULT, ON_DAY, N, DAY_N, BUY_QTY, BUY_VALUE, NET_VALUE, DAY_VALUE, DAY_SELL_VALUE)
SELECT t.EXCHANGE, t.CLIENTCODE, MIN(t.INSTRUMENT_TYPE), MIN(t.SYMBOL), MIN(t.EXPIRYDATE), t.SECURITYNAME,
       t.OPTIONTYPE, t.STRIKEPRICE, t.MULTIPLIER,
       MAX(CASE WHEN t.TRADE_DATE = ? THEN 1 ELSE 0 END), %1, %2, %3, %4, %5, %6, %7
FROM COTRNMAST t
WHERE t.TRADE_DATE <= ?
GROUP BY t.SECURITYNAME, t.CLIENTCODE, t.EXCHANGE, t.OPTIONTYPE, t.STRIKEPRICE, t.MULTIPLIER)")
        .arg(sum({q}), sum({trade}), sum({bought}), sum({boughtOrOpened, p}), sum({q, p}), sum({trade, p}),
             sum({sold, p}));
}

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
    con.exec(sums.into(sumsSql(con)), {day, day});
    // Fresh statistics, so that the joins on it are planned for its real
    // size (a server keeps none for temporary tables by itself).
    con.exec(sums.into(QStringLiteral("ANALYZE {SUMS}")));
    return sums;
}
