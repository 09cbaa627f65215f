#pragma once
#include <QDate>
#include <QList>
#include <QString>

class Con3;
class TradeSums;

// Prices of the working date for every contract traded on it.
struct MissingPrice {
    QString exchange;
    QString contract;    // the contract name
    double strike = 0;   // empty as 0
    QString optionType;  // empty as "FF"
    bool operator==(const MissingPrice&) const = default;
};

// The trades come summed (TradeSums); the overloads taking a day sum them
// first.
//
// Each contract traded on `day` (name, expiry, exchange, option type "FF"
// when empty, strike 0 when empty) without a price row of that day gets one,
// copied from the latest non-zero stored price before `day` of the same
// contract, exchange, option type and strike; a contract without such a price
// gets none. Returns how many price rows were added.
int FillPriceGaps(Con3& con, const TradeSums& trades);
int FillPriceGaps(Con3& con, const QDate& day);

// The contracts traded on `day` that still have no non-zero price of that day,
// compared as the position build values them (strike empty as 0, option type
// empty as "FF"), ordered by exchange, contract, strike and option type.
QList<MissingPrice> MissingPrices(Con3& con, const TradeSums& trades);
QList<MissingPrice> MissingPrices(Con3& con, const QDate& day);

// The missing prices as the cycle reports them while the closing-rate entry
// form is not there: one line each, at most `maxLines` of them.
QString MissingPricesText(const QDate& day, const QList<MissingPrice>& missing, int maxLines = 20);
