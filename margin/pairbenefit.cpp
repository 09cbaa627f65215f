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

// The order in which the lots of a symbol are placed: ascending expiry, then
// futures before options, then strike, then option type (an empty strike or
// option type first); rows alike in all of these by their net position.
bool visitedBefore(const Position& a, const Position& b)
{
    if (a.expiry != b.expiry)
        return a.expiry < b.expiry;
    if (a.isFuture() != b.isFuture())
        return a.isFuture();
    if (a.strike != b.strike)
        return !a.strike || (b.strike && *a.strike < *b.strike);
    if (a.optionType != b.optionType)
        return a.optionType < b.optionType;
    if (a.instrumentType != b.instrumentType)
        return a.instrumentType < b.instrumentType;
    return a.mktLot < b.mktLot;
}

// Places up to `remaining` lots on the client's MCX rows of `symbol`, in
// visiting order, and returns what could not be placed. Each update is of the
// visited row alone, so that no row carries more lots than it holds.
double placeLots(std::span<Position> book, const QString& symbol, double remaining)
{
    std::vector<Position*> visits;
    for (Position& p : book) {
        if (isMcx(p) && p.symbol == symbol && p.mktLot != 0)
            visits.push_back(&p);
    }
    std::stable_sort(visits.begin(), visits.end(), [](const Position* a, const Position* b) {
        return visitedBefore(*a, *b);
    });

    bool open = true;
    for (Position* p : visits) {
        if (!open) {
            p->mgnQty = 0.0;
            continue;
        }
        const double taken = std::fabs(p->mgnQty.value_or(0));
        const double free = std::fabs(p->mktLot) - taken;
        const double placed = free >= remaining ? remaining : free;
        p->mgnQty = storedQty(p->mgnQty.value_or(0) + sign(p->mktLot) * placed);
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
