#pragma once
#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class Con3;

// How a position finds its price in CODAILYPRICE: the row of the working
// date whose exchange and contract name are the trade's, whose strike (empty
// read as 0) is the trade's (empty read as 0) and, for an option (an
// instrument type not beginning with "FUT"), whose option type is the
// trade's; a future's stored option type plays no part. A missing row or an
// empty price gives 0.
namespace prices {

struct TradeKey {
    QString exchange;
    QString contractName;   // COTRNMAST.SECURITYNAME
    QString instrumentType; // COTRNMAST.INSTRUMENT_TYPE
    QVariant strike;        // NULL read as 0
    QString optionType;
};

// SQL condition (without the date) under which row `price` of CODAILYPRICE
// prices row `trade` of COTRNMAST; the aliases are program constants.
QString tradePriceCondition(const QString& price, const QString& trade);

// The price of the trade's contract on `date` by the rule above.
double closingPriceOf(Con3& con, const QDate& date, const TradeKey& trade);

// A price's identity under the rule above: contract name, exchange, strike
// as a number and, for options only, option type. The imports keep one row
// per date and identity.
struct PriceIdentity {
    QString exchange;
    QString contractName;
    double strike = 0;
    QString optionType;
    bool operator==(const PriceIdentity&) const = default;
};
size_t qHash(const PriceIdentity& id, size_t seed = 0);

PriceIdentity priceIdentity(const QString& exchange, const QString& contractName, const QVariant& strike,
                            const QString& optionType);

// Deletes the prices of `date` that have `id` (an empty stored option type
// read as 'FF'), and no other: a tick or a keyed rate for one option series
// leaves the other strikes of its contract name alone. `statement` is made
// once with prepareIdentityDelete() for many deletions.
QSqlQuery prepareIdentityDelete(Con3& con);
void deleteIdentity(QSqlQuery& statement, const QDate& date, const PriceIdentity& id);

} // namespace prices
