#pragma once
#include "tests/dailymargin/dailymarginfixture.h"

#include <functional>

// Risk parameters, contracts and exposure percentages of a small market:
//  MCX GOLD futures in February, April and June (each with a contract),
//    August (no contract), a physical price of 60000, multiplier 1; lot
//    sizes 100 (3 %, from the MCX percentage file) and 10 (5 %, typed on
//    the entry screen); the scenario sums over the three months peak at
//    36 per unit (scenario 1), while no single month peaks there;
//  MCX COPPER with lot size 0 and ZINC with no lot size;
//  MCX SILVER with futures but no physical row;
//  NCDEX CASTOR in January (a futures and an options contract of one
//    month, so January counts twice) and February, price 5000, multiplier
//    10, lot sizes 5 and 10 at 4 %.
class PerLotTest : public DailyMarginTest {
protected:
    void addMarket();
    void addRisk(const QString& table, const QVariant& kind, const QString& symbol, const QString& indexType,
                 double price, const QDate& expiry, const std::function<double(int)>& scenario);
    void addContract(const QString& exchange, const QString& kind, const QString& symbol, const QDate& expiry,
                     const QVariant& multiplier);
};
