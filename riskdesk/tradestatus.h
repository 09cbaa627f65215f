#pragma once
#include <QString>
#include <QVariant>
#include <array>

class Con3;

// How trade capture is going, per exchange, over the stored trades (opening
// positions and rows without a status left out).
struct ExchangeTradeStatus {
    qint64 blankCodeTrades = 0; // trades not mapped to a client
    QString lastTradeTime;      // empty when there is no trade
    qint64 trades = 0;
};

// The trade-status panel's exchanges, in its column order.
inline constexpr std::array<const char*, 3> kStatusExchanges{"MCX", "NCDEX", "TAVRO"};

// One entry per exchange of kStatusExchanges. Throws DbError.
std::array<ExchangeTradeStatus, 3> ReadTradeStatus(Con3& con);

// One exchange's line of the trade summary, values as the database gives them.
struct ExchangeTradeSummary {
    QVariant buyTrades, sellTrades, totalTrades;
    QVariant buyTurnover, sellTurnover, totalTurnover; // quantity x multiplier x price
    QVariant lastTradeTime;
    bool present = false; // the exchange has trades
};

// The trade summary's MCX and NCDEX lines. Throws DbError.
std::array<ExchangeTradeSummary, 2> ReadTradeSummary(Con3& con);
