#pragma once
#include "margin/position.h"
#include "margin/symbolmarginrow.h"

#include <QString>
#include <span>
#include <vector>

// Margin benefit for offsetting positions in two symbols that MARGINBENMST
// lists as a pair: an exact offset earns a share of both symbols' SPAN, a
// partial one places the offsetting lots on the expiries, nearest first, for
// the margin pass to price.
namespace margin {

// One pair unit is one lot of the first symbol against `lotRatio2` lots of
// the second.
struct BenefitPair {
    QString symbol1;
    QString symbol2;
    double lotRatio2 = 0;
};

// The share of the SPAN a pair benefit gives: 0.5, or 0.75 for the "KELDAN"
// edition.
double benefitFactor(bool keldanEdition);

// `book`: every NETPOS row of one client (all exchanges); `rows`: the client's
// SYMBOLMARGIN rows so far. An exact offset (net lots of opposite signs in
// exactly the pair's ratio, all exchanges counted) sets SPAN_BEN := SPAN ×
// factor on both symbols' rows and flags both symbols' positions.
void MarkMarginBen(std::span<Position> book, std::span<SymbolMarginRow> rows, const BenefitPair& pair,
                   double factor);

// The partial offset of the client's unflagged MCX positions: P pair units,
// placed in MGN_QTY row by row (nearest expiry first, then futures before
// options, then strike and option type), each row taking no more than its
// own lots, first on the first symbol, then P placed × ratio lots on the
// second. Adds to what earlier pairs placed.
void AllocMarginBenQty(std::span<Position> book, const BenefitPair& pair);

} // namespace margin
