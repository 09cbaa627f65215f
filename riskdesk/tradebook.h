#pragma once
#include "foundation/gridrows.h"

#include <QString>

class Con3;

// The exchange box's choice that puts no condition on the exchange.
inline constexpr const char* kAllExchanges = "ALL";

// One client's stored trades and opening positions, 12 columns: exchange,
// trade no., time, order no., symbol, option type ("FF" when none), strike
// (0 when none), expiry (dd-mm-yyyy), status, signed quantity, price, user
// id. Narrowed to `exchange` unless it is "ALL" and to `symbol` unless it is
// empty; in the database's order. Throws DbError.
GridRows ReadTradeBook(Con3& con, const QString& client, const QString& exchange, const QString& symbol);
