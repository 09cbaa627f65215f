#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

class Con3;

// Closing rates keyed in by staff for the working date: the contracts traded
// that day still without a price, the prices already stored, and the save of
// a keyed rate. The refresh cycle and the entry form share them.
namespace prices {

struct RateRow {
    QString exchange;
    QString contractName;
    QDate expiry;
    double price = 0;
    double strike = 0;
    QString optionType; // "FF" where none is stored
};

// Contracts traded on `workDate` (exchange, contract, expiry, strike with an
// empty one as 0, option type with an empty one as "FF") that have no
// non-zero price of that date with the same five values; each with price 0.
std::vector<RateRow> missingPrices(Con3& con, const QDate& workDate);
bool pricesMissing(Con3& con, const QDate& workDate);

// The non-zero prices stored for `workDate`, one per distinct row.
std::vector<RateRow> storedPrices(Con3& con, const QDate& workDate);

// Stores each rate for `workDate` under its own contract name, marked as
// keyed in, in place of the stored price of the same contract, exchange,
// strike and (for options) option type; all or nothing.
void saveKeyedRates(Con3& con, const QDate& workDate, const std::vector<RateRow>& rates);

} // namespace prices
