#include "riskdesk/netposition.h"

#include "foundation/con3.h"
#include "riskdesk/cyclesql.h"
#include "riskdesk/tradesums.h"

using cyclesql::emptyAs;
using cyclesql::money;
using cyclesql::rounded;

namespace {

// The summed trades of open futures and options: contracts expiring on or
// after the working date.
const char* const kOpenContracts =
    "SELECT s.* FROM {SUMS} s WHERE s.EXPIRYDATE >= ? "
    "AND (s.SECURITYNAME LIKE 'FUT%' OR s.SECURITYNAME LIKE 'OPT%')";

// One price per key of the working date (the highest where rows repeat):
// a future's by contract and strike (PRICE_KEY '*'), an option's also by
// option type.
const char* const kPrices =
    "SELECT EXCHANGE, CONTNAME, COALESCE(STRIKEPRICE, 0) AS STRIKE, '*' AS PRICE_KEY, MAX(CLOSPRICE) AS CLOSPRICE "
    "FROM CODAILYPRICE WHERE WDATE = ? GROUP BY EXCHANGE, CONTNAME, COALESCE(STRIKEPRICE, 0) "
    "UNION ALL "
    "SELECT EXCHANGE, CONTNAME, COALESCE(STRIKEPRICE, 0), OPTIONTYPE, MAX(CLOSPRICE) "
    "FROM CODAILYPRICE WHERE WDATE = ? AND OPTIONTYPE IS NOT NULL GROUP BY EXCHANGE, CONTNAME, COALESCE(STRIKEPRICE, 0), OPTIONTYPE";

QString rate(const QString& table, const char* column)
{
    return QStringLiteral("COALESCE(%1.%2, 0)").arg(table, QLatin1String(column));
}

// Percentages of the additional margin charged on each side; extreme-loss
// rates and, on the platform, the initial margin take part per contract.
QString shortRates(const QString& d)
{
    return QStringList{rate(d, "ADDMARGS"), rate(d, "CASHMGNSHORT"), rate(d, "DLYMARGIN"), rate(d, "TENMGN"),
                       rate(d, "PREEXP")}
        .join(QStringLiteral(" + "));
}

QString longRates(const QString& d)
{
    return QStringList{rate(d, "ADDMARGL"), rate(d, "CASHMGNLNG"), rate(d, "DLYMARGIN"), rate(d, "TENMGN"),
                       rate(d, "PREEXP")}
        .join(QStringLiteral(" + "));
}

QString platformInitialMargin()
{
    return QStringLiteral("CASE WHEN a.EXCHANGE = 'TAVRO' THEN %1 ELSE 0 END").arg(rate("dm", "INITMARGIN"));
}

// Trades summed, then set against the contract, the client, the price and
// the daily-margin rates.
QString positionsSql()
{
    return QStringLiteral(R"(
SELECT a.*, c.MKTLOT AS LOT, c.COMULTIPLIER AS CONTRACT_MULT,
       COALESCE(pr.CLOSPRICE, 0) AS RATE,
       COALESCE(pm.TRX_PER, 0) AS TRX_PER,
       %1 + %2 + %3 AS SHORT_RATE,
       %4 + %5 + %3 AS LONG_RATE
FROM (%6) a
JOIN COCONTRACTS c ON c.EXCHANGE = a.EXCHANGE AND c.CONTNAME = a.SECURITYNAME
JOIN PARTYMST pm ON pm.PAR_CODE = a.CLIENTCODE AND %7 = 'ACTIVE'
LEFT JOIN (%8) pr ON pr.EXCHANGE = a.EXCHANGE AND pr.CONTNAME = a.SECURITYNAME AND pr.STRIKE = COALESCE(a.STRIKEPRICE, 0)
                 AND pr.PRICE_KEY = CASE WHEN a.INSTRUMENT_TYPE LIKE 'FUT%' THEN '*' ELSE a.OPTIONTYPE END
LEFT JOIN (%9) dm ON dm.EXCHANGE = a.EXCHANGE AND dm.SYMBOL = a.SYMBOL AND dm.EXPIRYDATE = a.EXPIRYDATE)")
        .arg(shortRates("dm"), rate("dm", "ELM_SHORT"), platformInitialMargin(), longRates("dm"),
             rate("dm", "ELM_LONG"), QLatin1String(kOpenContracts), emptyAs("pm.STATUS", "'ACTIVE'"),
             QLatin1String(kPrices), DailyMarginAsOf(QStringLiteral("?")));
}

// With the additional margin on the net: per client and MCX symbol the net
// over all expiries, the nearest expiry, and the one row of that expiry that
// carries the charge (the future first, then by contract name).
QString withSymbolNet(const Con3& con, const QString& positions)
{
    return QStringLiteral(R"(
SELECT g.*,
       SUM(%2) OVER (PARTITION BY g.EXCHANGE, g.CLIENTCODE, g.SYMBOL) AS SYMBOL_NET,
       MIN(g.EXPIRYDATE) OVER (PARTITION BY g.EXCHANGE, g.CLIENTCODE, g.SYMBOL) AS NEAR_EXPIRY,
       ROW_NUMBER() OVER (PARTITION BY g.EXCHANGE, g.CLIENTCODE, g.SYMBOL, g.EXPIRYDATE
                          ORDER BY CASE WHEN g.INSTRUMENT_TYPE LIKE 'FUT%' THEN 0 ELSE 1 END,
                                   g.INSTRUMENT_TYPE NULLS FIRST, g.STRIKEPRICE NULLS FIRST,
                                   g.OPTIONTYPE NULLS FIRST, g.TRADE_MULT NULLS FIRST) AS EXPIRY_RANK
FROM (%1) g)")
        .arg(positions, rounded(con, QStringLiteral("g.N"), 0));
}

QString inContracts(const Con3& con, const QString& quantity)
{
    return QStringLiteral("CASE WHEN COALESCE(w.LOT, 0) = 0 THEN 0 ELSE %1 END")
        .arg(rounded(con, QStringLiteral("1.0 * %1 / w.LOT").arg(quantity), 0));
}

QString insertSql(const Con3& con, const NetPositionOptions& o)
{
    // Values are the summed quantity x price times the multiplier, which is
    // the same for every trade of a position.
    const QString m = QStringLiteral("COALESCE(w.TRADE_MULT, 0)");
    const QString mtm = money(con, QStringLiteral("%1 * (w.RATE * w.N - w.NET_VALUE)").arg(m));
    const QString mtmColumn = o.includeTransactionTax
        ? money(con, QStringLiteral("%1 - ABS(%1 * w.TRX_PER / 100.0)").arg(mtm))
        : mtm;
    const QString avgRate = o.excludeOpeningInAvgRate
        ? QStringLiteral("CASE WHEN w.DAY_N * %1 = 0 THEN 0 ELSE %2 END")
              .arg(m, money(con, QStringLiteral("1.0 * w.DAY_VALUE / w.DAY_N")))
        : QStringLiteral("CASE WHEN w.N * %1 = 0 THEN 0 ELSE %2 END").arg(m, money(con, QStringLiteral("1.0 * w.NET_VALUE / w.N")));
    const QString perContract =
        QStringLiteral("CASE WHEN w.N < 0 THEN %1 WHEN w.N > 0 THEN %2 END")
            .arg(money(con, QStringLiteral("w.SHORT_RATE * ABS(w.N * %1 * w.RATE) / 100.0").arg(m)),
                 money(con, QStringLiteral("w.LONG_RATE * ABS(w.N * %1 * w.RATE) / 100.0").arg(m)));
    QString addMargin = perContract;
    QString from = QStringLiteral("(%1) w").arg(positionsSql());
    if (o.addMarginOnNet) {
        // On the row's own closing rate and multiplier as stored.
        const QString charge = QStringLiteral("ABS(w.SYMBOL_NET) * (CASE WHEN w.SYMBOL_NET < 0 THEN %1 ELSE %2 END) "
                                              "* %3 * COALESCE(%4, 0) / 100.0")
                                   .arg(shortRates("dn"), longRates("dn"), money(con, QStringLiteral("w.RATE")),
                                        rounded(con, QStringLiteral("w.CONTRACT_MULT"), 9));
        const QString onNet =
            QStringLiteral("CASE WHEN w.EXPIRY_RANK = 1 AND w.EXPIRYDATE = w.NEAR_EXPIRY AND dn.SYMBOL IS NOT NULL "
                           "AND w.SYMBOL_NET <> 0 THEN %1 END")
                .arg(money(con, charge));
        addMargin = QStringLiteral("CASE WHEN w.EXCHANGE = 'MCX' THEN %1 ELSE %2 END").arg(onNet, perContract);
        from = QStringLiteral("(%1) w LEFT JOIN (%2) dn ON w.EXCHANGE = 'MCX' AND dn.EXCHANGE = 'MCX' "
                              "AND dn.SYMBOL = w.SYMBOL AND dn.EXPIRYDATE = w.NEAR_EXPIRY")
                   .arg(withSymbolNet(con, positionsSql()), DailyMarginAsOf(QStringLiteral("?")));
    }
    const QString netQty = rounded(con, QStringLiteral("w.N"), 0);
    const QString broughtForward = rounded(con, QStringLiteral("w.N - w.DAY_N"), 0);
    const QString lotsExchanges = QStringLiteral("w.EXCHANGE IN ('MCX', 'TAVRO')");

    QStringList columns;
    QStringList values;
    auto put = [&](const char* column, const QString& value) {
        columns << QLatin1String(column);
        values << value;
    };
    put("EXCHANGE", QStringLiteral("w.EXCHANGE"));
    put("CODE", QStringLiteral("w.CLIENTCODE"));
    put("INSTRUMENT_TYPE", QStringLiteral("w.INSTRUMENT_TYPE"));
    put("SYMBOL", QStringLiteral("w.SYMBOL"));
    put("EXPIRYDATE", QStringLiteral("w.EXPIRYDATE"));
    put("OPTIONTYPE", emptyAs("w.OPTIONTYPE", "'FF'"));
    put("STRIKEPRICE", QStringLiteral("w.STRIKEPRICE"));
    // Brought-forward and net quantities in contracts for MCX and the platform.
    put("BFQTY", QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END")
                     .arg(lotsExchanges, inContracts(con, broughtForward), broughtForward));
    put("PURQTY", rounded(con, QStringLiteral("w.BUY_QTY"), 0));
    put("PUR_VALUE", money(con, QStringLiteral("w.BUY_VALUE * %1").arg(m)));
    put("SALEQTY", rounded(con, QStringLiteral("w.BUY_QTY - w.DAY_N"), 0));
    put("SALE_VALUE", money(con, QStringLiteral("(w.BUY_VALUE - w.NET_VALUE) * %1").arg(m)));
    put("NET_QTY", netQty);
    put("NET_VALUE", money(con, QStringLiteral("w.NET_VALUE * %1").arg(m)));
    put("CLOSE_RATE", money(con, QStringLiteral("w.RATE")));
    put("MTM", mtmColumn);
    put("EXPO", money(con, QStringLiteral("w.N * %1 * w.RATE").arg(m)));
    put("LOTSIZE", rounded(con, QStringLiteral("w.LOT"), 0));
    put("SAMEDAY_PL", money(con, QStringLiteral("%1 * (w.RATE * w.DAY_N - w.DAY_VALUE)").arg(m)));
    put("MULTIPLIER", rounded(con, QStringLiteral("w.CONTRACT_MULT"), 9));
    put("AVGRATE", avgRate);
    put("ADDMARGIN", addMargin);
    put("SAMEDAY_NETVALUE", money(con, QStringLiteral("w.DAY_VALUE * %1").arg(m)));
    // The day's turnover: its purchases and its sales.
    put("TRNXCHRG", money(con, QStringLiteral("(w.DAY_VALUE + 2 * w.DAY_SELL_VALUE) * %1 * w.TRX_PER / 100.0").arg(m)));
    put("CTT", o.chargeCtt ? money(con, QStringLiteral("w.DAY_SELL_VALUE * %1 * 0.0001").arg(m)) : QStringLiteral("0"));
    put("MKTLOT", QStringLiteral("CASE WHEN %1 THEN %2 WHEN w.EXCHANGE = 'NCDEX' THEN %3 END")
                      .arg(lotsExchanges, inContracts(con, netQty), netQty));
    return QStringLiteral("INSERT INTO NETPOS (%1) SELECT %2 FROM %3")
        .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), from);
}

} // namespace

QString DailyMarginAsOf(const QString& dateParam)
{
    QStringList rates;
    for (const char* c : {"ADDMARGL", "ADDMARGS", "CASHMGNLNG", "CASHMGNSHORT", "DLYMARGIN", "TENMGN", "PREEXP",
                          "ELM_LONG", "ELM_SHORT", "INITMARGIN", "EXPMARGIN"})
        rates << QStringLiteral("MAX(d.%1) AS %1").arg(QLatin1String(c));
    return QStringLiteral("SELECT d.EXCHANGE, d.SYMBOL, d.EXPIRYDATE, %1 FROM DLYMGN d "
                          "JOIN (SELECT EXCHANGE, SYMBOL, EXPIRYDATE, MAX(MDATE) AS MDATE FROM DLYMGN "
                          "      WHERE MDATE <= %2 GROUP BY EXCHANGE, SYMBOL, EXPIRYDATE) l "
                          "ON l.EXCHANGE = d.EXCHANGE AND l.SYMBOL = d.SYMBOL AND l.EXPIRYDATE = d.EXPIRYDATE "
                          "AND l.MDATE = d.MDATE "
                          "GROUP BY d.EXCHANGE, d.SYMBOL, d.EXPIRYDATE")
        .arg(rates.join(QStringLiteral(", ")), dateParam);
}

void BuildNetPositions(Con3& con, const TradeSums& trades, const NetPositionOptions& options,
                       const std::function<void(const QString&)>& onStep)
{
    auto step = [&](const char* number) {
        if (onStep)
            onStep(QLatin1String(number));
    };
    const QString sql = trades.into(insertSql(con, options));
    // Every value the statement binds is the working date.
    const QVariantList params(sql.count(QLatin1Char('?')), trades.day());

    Transaction tx(con);
    step("6");
    con.emptyForRebuild(QStringLiteral("NETPOS"));
    step("9");
    con.noteRowsAdded(QStringLiteral("NETPOS"), con.exec(sql, params).numRowsAffected());
    tx.commit();
}

void BuildNetPositions(Con3& con, const NetPositionOptions& options,
                       const std::function<void(const QString&)>& onStep)
{
    BuildNetPositions(con, TradeSums::Collect(con, options.workDate), options, onStep);
}
