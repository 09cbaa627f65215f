#include "riskdesk/tradestatus.h"

#include "foundation/con3.h"

#include <QSqlQuery>

namespace {

int exchangeColumn(const QString& exchange)
{
    for (std::size_t i = 0; i < kStatusExchanges.size(); ++i) {
        if (exchange == QLatin1String(kStatusExchanges[i]))
            return int(i);
    }
    return -1;
}

} // namespace

std::array<ExchangeTradeStatus, 3> ReadTradeStatus(Con3& con)
{
    // An empty client code is no code, as the back office's database reads ''.
    QSqlQuery q = con.exec("SELECT EXCHANGE, SUM(CASE WHEN COALESCE(CLIENTCODE, '') = '' THEN 1 ELSE 0 END),"
                           " MAX(TRADE_TIME), COUNT(*)"
                           " FROM COTRNMAST WHERE TRADESTATUS <> '13' GROUP BY EXCHANGE");
    std::array<ExchangeTradeStatus, 3> status{};
    while (q.next()) {
        const int i = exchangeColumn(q.value(0).toString());
        if (i < 0)
            continue;
        status[std::size_t(i)].blankCodeTrades = q.value(1).toLongLong();
        status[std::size_t(i)].lastTradeTime = q.value(2).toString();
        status[std::size_t(i)].trades = q.value(3).toLongLong();
    }
    return status;
}

std::array<ExchangeTradeSummary, 2> ReadTradeSummary(Con3& con)
{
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
