#include "tools/universe/commodities.h"

#include <algorithm>

namespace universe {
namespace {

// Price levels of late 2026; scan ranges and exposure percentages of the
// order the exchanges set for each commodity.
std::vector<Commodity> mcx()
{
    return {
        {"MCX", "GOLD", "GOLD", "10 GRMS", "KGS", 1, 100, 132500, 1, 6, 2, 5},
        {"MCX", "SILVER", "SILVER", "1 KGS", "KGS", 30, 30, 165000, 1, 8, 3, 5},
        {"MCX", "CRUDEOIL", "CRUDE", "1 BBL", "BBL", 100, 100, 5650, 1, 22, 3, 19},
        {"MCX", "NATURALGAS", "NATGAS", "1 MMBTU", "MMBTU", 1250, 1250, 305.4, 0.1, 30, 3, 27},
        {"MCX", "COPPER", "COPPER", "1 KGS", "KGS", 2500, 2500, 912.5, 0.05, 7, 2, 0},
        {"MCX", "ZINC", "ZINC", "1 KGS", "KGS", 5000, 5000, 281.35, 0.05, 8, 2, 0},
        {"MCX", "ALUMINIUM", "ALUMIN", "1 KGS", "KGS", 5000, 5000, 252.2, 0.05, 7, 2, 0},
        {"MCX", "LEAD", "LEAD", "1 KGS", "KGS", 5000, 5000, 186.6, 0.05, 7, 2, 0},
        {"MCX", "NICKEL", "NICKEL", "1 KGS", "KGS", 1500, 1500, 1425.8, 0.1, 9, 2, 0},
        {"MCX", "MENTHAOIL", "MENTHA", "1 KGS", "KGS", 360, 360, 938.4, 0.1, 8, 3, 0},
        {"MCX", "COTTONCNDY", "COTTON", "1 CANDY", "CANDY", 48, 48, 56200, 10, 6, 2, 0},
        {"MCX", "GOLDM", "GOLDM", "10 GRMS", "GRMS", 100, 10, 132400, 1, 6, 2, 3},
        {"MCX", "SILVERM", "SILVERM", "1 KGS", "KGS", 5, 5, 165100, 1, 8, 3, 28},
        {"MCX", "CRUDEOILM", "CRUDEM", "1 BBL", "BBL", 10, 10, 5651, 1, 22, 3, 19},
    };
}

std::vector<Commodity> ncdex()
{
    return {
        {"NCDEX", "CHANA", "CHANA", "1 QTL", "MT", 10, 100, 5650, 1, 8, 3, 20},
        {"NCDEX", "DHANIYA", "DHANIYA", "1 QTL", "MT", 5, 50, 7480, 2, 9, 3, 20},
        {"NCDEX", "JEERAUNJHA", "JEERA", "1 QTL", "MT", 3, 30, 21350, 5, 9, 3, 20},
        {"NCDEX", "TMCFGRNZM", "TURMRC", "1 QTL", "MT", 5, 50, 13980, 2, 10, 3, 20},
        {"NCDEX", "GUARSEED10", "GUARSD", "1 QTL", "MT", 5, 50, 5320, 1, 9, 3, 20},
        {"NCDEX", "GUARGUM5", "GUARGM", "1 QTL", "MT", 5, 50, 10150, 1, 10, 3, 20},
        {"NCDEX", "CASTORSEED", "CASTOR", "1 QTL", "MT", 5, 50, 6285, 1, 7, 2.5, 20},
        {"NCDEX", "RMSEED", "RMSEED", "1 QTL", "MT", 10, 100, 6540, 1, 7, 2.5, 20},
        {"NCDEX", "SYOREF", "SYOREF", "10 KGS", "MT", 10, 1000, 1248.5, 0.05, 6, 2.5, 20},
        {"NCDEX", "COCUDAKL", "COCUD", "1 QTL", "MT", 10, 100, 2915, 1, 8, 3, 20},
        {"NCDEX", "KAPAS", "KAPAS", "20 KGS", "MT", 4, 200, 1562, 0.5, 6, 2.5, 0},
    };
}

} // namespace

const std::vector<Commodity>& commodities(const QString& exchange)
{
    static const std::vector<Commodity> mcxList = mcx();
    static const std::vector<Commodity> ncdexList = ncdex();
    static const std::vector<Commodity> none;
    if (exchange == QLatin1String("MCX"))
        return mcxList;
    if (exchange == QLatin1String("NCDEX") || exchange == QLatin1String("TAVRO"))
        return ncdexList;
    return none;
}

const Commodity& commodityOf(const QString& exchange, int index)
{
    const std::vector<Commodity>& list = commodities(exchange);
    return list[size_t(index) % list.size()];
}

QString symbolName(const QString& exchange, int index)
{
    const Commodity& c = commodityOf(exchange, index);
    const int round = index / int(commodities(exchange).size());
    if (round == 0)
        return c.symbol;
    // Stems hold no digits and none is another's start followed by digits.
    return (c.stem + QString::number(round)).left(10);
}

QDate expiryAfter(const Commodity& commodity, const QDate& tradeDate, int k)
{
    int found = 0;
    for (int month = 0;; ++month) {
        const QDate first = QDate(tradeDate.year(), tradeDate.month(), 1).addMonths(month);
        const int day = commodity.expiryDay > 0 ? std::min(commodity.expiryDay, first.daysInMonth()) : first.daysInMonth();
        QDate expiry(first.year(), first.month(), day);
        while (expiry.dayOfWeek() > 5)
            expiry = expiry.addDays(-1);
        if (expiry <= tradeDate)
            continue;
        if (found++ == k)
            return expiry;
    }
}

} // namespace universe
