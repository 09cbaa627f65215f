#pragma once
#include <QDate>
#include <QString>
#include <vector>

// The contracts every generator trades: real commodities of MCX and NCDEX
// with their lot sizes, price units and price levels, and the names larger
// generated days make from them. One list for all the data tools, so that a
// trade file, a SPAN file and a contract master of one day name the same
// contracts.
namespace universe {

struct Commodity {
    QString exchange;       // "MCX" or "NCDEX"
    QString symbol;         // at most 10 characters
    QString stem;           // the numbered symbols' stem: letters only, unique
    QString priceUnit;      // what a price is quoted for: "10 GRMS", "1 KGS", "1 QTL"...
    QString lotUnit;        // the unit a lot is counted in: "KGS", "BBL", "MT"...
    double lotQuantity = 1; // one lot in lotUnit (1 KGS of gold, 100 BBL of crude oil)
    double unitsPerLot = 1; // price units in one lot: a lot is worth price x unitsPerLot
    double price = 0;       // a price level, rupees per price unit
    double tick = 1;        // price step
    double scanPercent = 0; // SPAN price scan range, % of the price
    double exposurePercent = 0; // exposure margin, % of the value
    int expiryDay = 0;      // day of the month its contracts expire; 0 the month's last day
};

// The commodities of "MCX" or "NCDEX" (the platform trades NCDEX's); empty
// for another code.
const std::vector<Commodity>& commodities(const QString& exchange);

// Symbol `index` of an exchange for days with more symbols than there are
// commodities: the commodities' own names first, then numbered rounds of
// their stems (GOLD1, SILVER1, ..., CRUDE12), each within 10 characters and
// each name once.
QString symbolName(const QString& exchange, int index);
// The commodity symbol `index` is made from.
const Commodity& commodityOf(const QString& exchange, int index);

// The expiry of the commodity's contract `k` months on (0 the nearest) among
// those expiring after `tradeDate`: its day of the month, moved back to the
// Friday before when that falls on a weekend. One expiry a month.
QDate expiryAfter(const Commodity& commodity, const QDate& tradeDate, int k);

} // namespace universe
