#pragma once
#include "margin/passdates.h"
#include "margin/position.h"
#include "margin/scanrisk.h"
#include "margin/symbolrisk.h"

#include <span>

// SPAN margin of one client in one MCX symbol: scan risk from the sixteen
// risk-array scenarios, plus the calendar-spread charge, less the net option
// value. Each function takes the client's positions in the symbol on MCX and
// the symbol's rows of the MCX risk-parameter table.
namespace margin {

// How the MCX spread charge is scaled: divided by DivideBy, then doubled when
// MultiplyBy is "Y".
struct SpreadScale {
    double divideBy = 1;
    bool multiplyBy = false;
};

// `inPartyMaster`: the client has a PARTYMST row (the short-option minimum
// needs it).
ScanRisk CalcScanRisk_MCX(std::span<const Position> positions, const SymbolRisk& risk, bool inPartyMaster,
                          const PassDates& dates, QuantityBasis basis);
double CalcSpreadMgn_MCX(std::span<const Position> positions, const SymbolRisk& risk, const PassDates& dates,
                         const SpreadScale& scale);
double CalcNetOptVal_MCX(std::span<const Position> positions, const SymbolRisk& risk, const QDate& tradeDate);
// Scan risk (on `basis`) + spread charge − net option value.
double CalcSpanMgn_MCX(std::span<const Position> positions, const SymbolRisk& risk, bool inPartyMaster,
                       const PassDates& dates, QuantityBasis basis, const SpreadScale& scale);

} // namespace margin
