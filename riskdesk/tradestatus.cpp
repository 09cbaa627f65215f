/*
 * Condenses the stored trades into figures per exchange, passing over rows of TRADESTATUS '13'; a
 * NULL status fails that test too, so such rows are not counted. One reader gets a single wide row
 * and cuts it up by position, the other gets a row per exchange and puts it in a fixed slot.
 */
#include "riskdesk/tradestatus.h"

#include "foundation/con3.h"

#include <QSqlQuery>
#include <QStringList>

std::array<ExchangeTradeStatus, 3> ReadTradeStatus(Con3& con)
{
    // One pass over the trades, each exchange's figures side by side: a
    // GROUP BY would read the trades in the order of the exchange index, one
    // row at a time. An empty client code is no code, as the back office's
    // database reads ''.
    QStringList figures;
    QVariantList params;
    for (const char* exchange : kStatusExchanges) {
        figures << QStringLiteral("SUM(CASE WHEN EXCHANGE = ? AND COALESCE(CLIENTCODE, '') = '' THEN 1 ELSE 0 END)")
                << QStringLiteral("MAX(CASE WHEN EXCHANGE = ? THEN TRADE_TIME END)")
                << QStringLiteral("SUM(CASE WHEN EXCHANGE = ? THEN 1 ELSE 0 END)");
        // Each of the three figures has its own placeholder, so the exchange is bound three times.
        params << QLatin1String(exchange) << QLatin1String(exchange) << QLatin1String(exchange);
    }
    QSqlQuery q = con.exec(QStringLiteral("SELECT %1 FROM COTRNMAST WHERE TRADESTATUS <> '13'").arg(figures.join(", ")),
                           params);
    std::array<ExchangeTradeStatus, 3> status{};
    // Without a GROUP BY even an empty table gives one row; its NULL sums then read as 0.
    if (!q.next())
        return status;
    for (std::size_t i = 0; i < status.size(); ++i) {
        // With three columns per exchange, i = 2 reads columns 6, 7 and 8.
        const int first = int(i) * 3;
        status[i].blankCodeTrades = q.value(first).toLongLong();
        status[i].lastTradeTime = q.value(first + 1).toString();
        status[i].trades = q.value(first + 2).toLongLong();
    }
    return status;
}

std::array<ExchangeTradeSummary, 2> ReadTradeSummary(Con3& con)
{
    // A trade of quantity 0 counts in the total but as neither buy nor sell. One with a NULL
    // multiplier or price is counted yet adds no turnover, since SUM skips NULL.
    QSqlQuery q = con.exec(
        "SELECT EXCHANGE,"
        " SUM(CASE WHEN TRN_QTY > 0 THEN 1 ELSE 0 END),"
        " SUM(CASE WHEN TRN_QTY < 0 THEN 1 ELSE 0 END),"
        " COUNT(*),"
        " COALESCE(SUM(CASE WHEN TRN_QTY > 0 THEN TRN_QTY * MULTIPLIER * TRADEPRICE END), 0),"
        " COALESCE(SUM(CASE WHEN TRN_QTY < 0 THEN ABS(TRN_QTY * MULTIPLIER * TRADEPRICE) END), 0),"
        " COALESCE(SUM(ABS(TRN_QTY * TRADEPRICE * MULTIPLIER)), 0),"
        " MAX(TRADE_TIME)"
        " FROM COTRNMAST WHERE TRADESTATUS <> '13' AND EXCHANGE IN ('MCX', 'NCDEX') GROUP BY EXCHANGE");
    std::array<ExchangeTradeSummary, 2> lines{};
    while (q.next()) {
        // The query admits two exchanges, so whatever is not MCX is NCDEX.
        ExchangeTradeSummary& s = lines[q.value(0).toString() == QLatin1String("MCX") ? 0 : 1];
        s.buyTrades = q.value(1);
        s.sellTrades = q.value(2);
        s.totalTrades = q.value(3);
        s.buyTurnover = q.value(4);
        s.sellTurnover = q.value(5);
        s.totalTurnover = q.value(6);
        s.lastTradeTime = q.value(7);
        s.present = true;
    }
    return lines;
}
