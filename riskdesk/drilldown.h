#pragma once
#include "foundation/gridrows.h"
#include "foundation/context/edition.h"

#include <QString>

class Con3;

// One client's open positions as the position grid shows them, 15 columns:
// exchange, symbol, expiry (dd-mm-yyyy), option type, strike, then the
// quantities in contracts (brought forward, bought, sold, net), rate, MTM,
// average rate, the DOV and YDK editions' contracts bought and sold, and the
// same-day profit or loss. Ordered by exchange, symbol and expiry.
// Throws DbError.
GridRows ReadClientPositions(Con3& con, const QString& client, const Edition& edition);

// One client's margins per exchange and symbol, 6 columns: exchange,
// symbol, SPAN less pair benefit, exposure, additional margin, total.
// Throws DbError.
GridRows ReadClientMargins(Con3& con, const QString& client);
