#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

class Con3;

// Trades keyed in by hand, and the listing of a day's unposted trades they
// are keyed beside. No widgets: the trade entry screen calls these.
namespace positions {

// The search columns offered, in the screen's order ("None" first).
QStringList tradeSearchChoices();

struct TradeSearch {
    QString column; // one of tradeSearchChoices(); "None" or empty: no search
    QString value;  // as typed; an empty value matches no trade
};

struct TradeListFilter {
    enum class Side { Both, Sale, Buy };
    enum class Order { SymbolTime, SymbolExpiry, TradeTime };

    QString exchange;
    QDate tradeDate;
    QString contract; // empty: every contract
    QString client;   // empty: every client
    TradeSearch searches[2];
    Side side = Side::Both;
    Order order = Order::SymbolTime;
};

// One listed trade; a NULL column stays an invalid QVariant.
struct ListedTrade {
    QString client;
    QString clientName; // "" when the client master lacks the client
    QString contract;
    QVariant multiplier;
    QVariant quantity;  // MCX: units over the contract's market lot
    QVariant price;
    qint64 rowId = 0;
};

// A filter the database must not be asked (a search value its column cannot
// compare). `box` names the search box.
struct TradeListRefusal {
    QString message;
};

// Why a filter cannot be listed, or nothing when it can.
std::optional<TradeListRefusal> checkTradeListFilter(const TradeListFilter& filter);

// The day's unposted trades of one exchange with a client, in the order
// asked, each with its client's name. MCX trades show lots and need their
// contract in the contract master. The filter must pass checkTradeListFilter.
// Throws DbError.
std::vector<ListedTrade> listTrades(Con3& con, const TradeListFilter& filter);

// The contract's multiplier on the exchange; nothing when the contract
// master lacks it (or holds it without one).
std::optional<double> contractMultiplier(Con3& con, const QString& exchange, const QString& contract);

// USERID and ORGCLIENTID of a listed trade (invalid QVariants for NULLs, or
// when the trade is gone).
struct TradeIdentity {
    QVariant userId;
    QVariant orgClientId;
};
TradeIdentity tradeIdentity(Con3& con, qint64 rowId);

// The quantity totals of the grid: bought is a plain sum, sold a 32-bit
// whole number rounded to even after every addition.
struct QuantityTotals {
    double bought = 0;
    qint32 sold = 0;
};
QuantityTotals quantityTotals(const QStringList& quantityCells);

// The limits a quantity cell and a price cell are held to.
constexpr double kMaxKeyedQuantity = 999999;
constexpr double kMaxKeyedPrice = 99999;

// A trade as typed into the grid, cells as text. `row` is the grid row
// number the messages give.
struct KeyedTrade {
    int row = 0;
    QString client;
    QString contract;
    QString multiplier;
    QString quantity;
    QString price;
};

// The first row of `rows` that cannot be stored, as the "Validate" box's
// text; nothing when every row can. Reads the client and contract masters.
std::optional<QString> checkKeyedTrades(Con3& con, const QString& exchange, const std::vector<KeyedTrade>& rows);

// Stores the rows (each checked by checkKeyedTrades) as trades of `exchange`
// on `tradeDate`: each into COM_TEMP, made on first use as an empty copy of
// COTRNMAST, and into COTRNMAST, each insert with a serial of its own, all
// in one transaction. Throws DbError and then stores nothing.
void saveKeyedTrades(Con3& con, const QString& exchange, const QDate& tradeDate, const std::vector<KeyedTrade>& rows);

} // namespace positions
