#include "margin/pairbenefit.h"

#include "foundation/functions.h"
#include "margin/amounts.h"

#include <algorithm>
#include <cmath>

namespace margin {
namespace {

double sign(double x)
{
    return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

bool isMcx(const Position& p)
{
    return p.exchange == QLatin1String("MCX");
}

// MGN_QTY is NUMBER(10,2): each update is stored to two decimals.
double storedQty(double x)
{
    return roundedHalfAway(x, 2);
}

// Places up to `remaining` lots on the client's MCX rows of `symbol`, nearest
// expiry first, and returns what could not be placed. Every update addresses
// all rows of the visited row's expiry date, each with its own sign.
double placeLots(std::span<Position> book, const QString& symbol, double remaining)
{
    std::vector<size_t> visits;
    for (size_t i = 0; i < book.size(); ++i) {
        if (isMcx(book[i]) && book[i].symbol == symbol && book[i].mktLot != 0)
            visits.push_back(i);
    }
    std::stable_sort(visits.begin(), visits.end(),
                     [&book](size_t a, size_t b) { return book[a].expiry < book[b].expiry; });

    const auto updateExpiry = [&book, &symbol](const QDate& expiry, const auto& update) {
        if (!expiry.isValid())
            return; // "EXPIRYDATE = NULL" addresses no row
        for (Position& p : book) {
            if (isMcx(p) && p.symbol == symbol && p.expiry == expiry)
                p.mgnQty = storedQty(update(p));
        }
    };

    bool open = true;
    for (size_t i : visits) {
        const QDate expiry = book[i].expiry;
        if (!open) {
            updateExpiry(expiry, [](const Position&) { return 0.0; });
            continue;
        }
        const double taken = std::fabs(book[i].mgnQty.value_or(0));
        const double free = std::fabs(book[i].mktLot) - taken;
        const double placed = free >= remaining ? remaining : free;
        updateExpiry(expiry, [placed](const Position& p) { return p.mgnQty.value_or(0) + sign(p.mktLot) * placed; });
        if (free >= remaining) {
            remaining = 0;
            open = false;
        } else {
            remaining -= free;
        }
    }
    return remaining;
}

} // namespace

double benefitFactor(bool keldanEdition)
{
    return keldanEdition ? 0.75 : 0.5;
}

void MarkMarginBen(std::span<Position> book, std::span<SymbolMarginRow> rows, const BenefitPair& pair,
                   double factor)
{
    double x = 0;
    double y = 0;
    for (const Position& p : book) {
        if (p.symbol == pair.symbol1)
            x += p.mktLot;
        else if (p.symbol == pair.symbol2)
            y += p.mktLot;
    }
    if (x == 0 || y == 0 || (x > 0) == (y > 0) || std::fabs(y) != pair.lotRatio2 * std::fabs(x))
        return;
    for (SymbolMarginRow& r : rows) {
        if (r.symbol == pair.symbol1 || r.symbol == pair.symbol2)
            r.spanBen = storedAmount(r.span * factor);
    }
    for (Position& p : book) {
        if (p.symbol == pair.symbol1 || p.symbol == pair.symbol2)
            p.benFlag = true;
    }
}

void AllocMarginBenQty(std::span<Position> book, const BenefitPair& pair)
{
    double x = 0;
    double y = 0;
    for (const Position& p : book) {
        if (!isMcx(p) || p.benFlag)
            continue;
        if (p.symbol == pair.symbol1)
            x += p.mktLot;
        else if (p.symbol == pair.symbol2)
            y += p.mktLot;
    }
    if (x == 0 || y == 0 || (x > 0) == (y > 0))
        return;

    const double q = std::fabs(y) / pair.lotRatio2;
    double pairs = DbTrunc(q);
    if (pairs == 0)
        pairs = q;
    const double placed = pairs - placeLots(book, pair.symbol1, pairs);
    placeLots(book, pair.symbol2, placed * pair.lotRatio2);
}

} // namespace margin
