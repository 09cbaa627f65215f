#pragma once
#include "margin/exposurepercent.h"
#include "margin/passdates.h"
#include "margin/position.h"
#include "margin/symbolrisk.h"
#include "margin/tradelot.h"

#include <optional>
#include <span>

// Exposure margin of one client in one symbol, three ways: from the MCX
// contracts' percentages, from the NCDEX instrument's percentage with a benefit
// for calendar spreads, or from the client's own percentage.
namespace margin {

// The lot size the MCX exposure is divided by: the market lot of the symbol's
// MCX contract of the nearest expiry on or after the working date, as a whole
// number; 1 when there is none or it is not a positive number.
double mcxExposureLotSize(std::optional<double> marketLot);

// |Σ EXPO × MTMVALPER / 100| over the positions (client, symbol, MCX) whose
// expiry has a COMTMPER row of the symbol on MCX, divided by `lotSize`; 0 when
// no position has such a row. `percents`: the COMTMPER rows of the symbol.
double CalcExpoMgn_MCX(std::span<const Position> positions, std::span<const ExposurePercent> percents,
                       double lotSize);

// `percent`: MTMVALPER of the symbol's first COMTMPER row (none: no row).
// `considerSpreadBenefit`: the main window's box "Consider Spread Mgn Ben (For
// Expo mgn)"; opposite positions of different expiries are set against each
// other first. Only whether the near expiry is given counts here.
double CalcExpoMgn_NCDEX(std::span<const Position> positions, std::span<const TradeLot> trades,
                         const SymbolRisk& risk, std::optional<double> percent, const PassDates& dates,
                         bool considerSpreadBenefit);

// Σ|EXPO| × the client's EXPOMGN_PER / 100, 0 when the signed values cancel.
// `clientPercent`: none when the client has no PARTYMST row; a NULL
// percentage is 0.
double CalcClientExpoMgn(std::span<const Position> positions, std::optional<double> clientPercent);

} // namespace margin
