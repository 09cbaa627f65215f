#pragma once
#include <QDate>
#include <QString>
#include <functional>

class Con3;
class TradeSums;

struct NetPositionOptions {
    QDate workDate;                       // when the trades are not summed yet
    bool excludeOpeningInAvgRate = false; // "Exclude 13(Trades) in Avgrate"
    bool includeTransactionTax = false;   // "Include Trnx Tax": MTM less the client's charge percentage
    bool addMarginOnNet = false;          // AddMarginOnNet "Y": MCX additional margin on the net per symbol
    bool chargeCtt = true;                // false for the editions without commodity transaction tax
};

// Rebuilds NETPOS from the summed trades (TradeSums of the working date;
// the overload without them sums them first), contracts, prices of the working date,
// daily margins and clients, in one transaction: a desk reading NETPOS sees
// the old rows or the new ones, never a half-built table. One row per active
// client and open contract (trades up to the working date of contracts
// expiring on or after it). Each trade meets at most one price row and one
// daily-margin row (the latest on or before the working date), so repeated
// rows never multiply it. `onStep` gets the step numbers as the statements
// run. Throws DbError.
void BuildNetPositions(Con3& con, const TradeSums& trades, const NetPositionOptions& options,
                       const std::function<void(const QString& stepNo)>& onStep = {});
void BuildNetPositions(Con3& con, const NetPositionOptions& options,
                       const std::function<void(const QString& stepNo)>& onStep = {});

// The daily-margin rates charged on each exchange, symbol and expiry as of
// `dateParam` (a bound date): one whole DLYMGN row of the latest margin date
// on or before it; where that date has several, the one whose rate columns
// add up highest, then the one with the higher rates in the order the table
// lists them (ADDMARGL first, INITMARGIN last). SQL of a derived table with
// EXCHANGE, SYMBOL, EXPIRYDATE and the rate columns.
QString DailyMarginAsOf(const Con3& con, const QString& dateParam);
