#pragma once
#include "margin/passdates.h"
#include "margin/position.h"
#include "margin/scanrisk.h"
#include "margin/symbolrisk.h"
#include "margin/tradelot.h"

#include <span>

// SPAN margin of one client in one symbol on NCDEX, and on the platform, whose
// positions are priced the same way with the NCDEX risk parameters: scan risk
// of the futures, less the net option value of the option trades, plus a
// calendar-spread charge on the futures unless the short-option minimum decided
// the scan. Positions, trades and rows are those of one client, symbol and
// exchange.
namespace margin {

ScanRisk CalcScanRisk_NCDEX(std::span<const Position> positions, const SymbolRisk& risk, const PassDates& dates);
double CalcNetOptVal_NCDEX(std::span<const TradeLot> trades, const SymbolRisk& risk, const QDate& tradeDate);
double CalcSpreadMgn_NCDEX(std::span<const TradeLot> trades, const SymbolRisk& risk, const PassDates& dates);
// Scan risk − net option value + (0 when the scan's short-option minimum
// dominates, else the spread charge).
double CalcSpanMgn_NCDEX(std::span<const Position> positions, std::span<const TradeLot> trades,
                         const SymbolRisk& risk, const PassDates& dates);

} // namespace margin
