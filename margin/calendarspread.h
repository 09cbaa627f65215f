#pragma once
#include "margin/dailymargin.h"
#include "margin/position.h"
#include "margin/symbolmarginrow.h"

#include <span>

// With NcdexSpread "Y", a client whose positions in a symbol net to zero over
// the live expiries is margined from the daily margin rates instead of SPAN: a
// quarter of the initial margin and the whole exposure margin of the legs.
namespace margin {

// The one test of which client-symbol pairs are calendar spreads: the rows
// expiring on or after the working date net to 0. `positions`: the rows of
// one client, symbol and exchange.
bool isZeroNet(std::span<const Position> positions, const QDate& tradeDate);

// The spread row of one zero-net pair (`positions`: its rows on the exchange,
// any expiry; `rates`: the exchange's DLYMGN rows of the symbol).
SymbolMarginRow spancalc(std::span<const Position> positions, std::span<const DailyMargin> rates,
                         const QString& exchange);

} // namespace margin
