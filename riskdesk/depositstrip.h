#pragma once
#include "foundation/context/edition.h"

#include <optional>

class Con3;

// The deposit strip's two rows: MCX first, NCDEX second.
enum class StripExchange { Mcx, Ncdex };

// What every refresh writes into the strip, per exchange.
struct DepositStripFigures {
    double mcxMargin = 0;   // lakhs
    double ncdexMargin = 0;
    double mcxPayin = 0;    // rupees: the exchange's total mark-to-market
    double ncdexPayin = 0;
};

// The strip's margins (SPAN less pair benefit plus exposure, in lakhs; for
// the YDK and DOV editions the used deposits last saved) and pay-in or
// pay-out (the sum of NETPOS.MTM). Throws DbError.
DepositStripFigures ReadDepositStrip(Con3& con, const Edition& edition);

// Stores a row's deposit and used deposit (both lakhs) in the one
// PARAMETER row. Throws DbError.
void SaveDeposit(Con3& con, StripExchange exchange, double deposit, double usedDeposit);

// "Used %": the margin as a percentage of the deposit; nothing when the
// deposit is 0, which has no percentage.
std::optional<double> UsedPercent(double margin, double deposit);
