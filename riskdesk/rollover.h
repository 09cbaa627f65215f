#pragma once
#include <QString>

class Con3;

// The expiry roll-over: every contract of the expiry date the exchange has
// replaced moves to the new date, in the trades, the contract master and the
// prices, with the contract names rebuilt. Dates are dd-mm-yyyy texts; a text
// that is no date throws DbError. With `copyCnew` clear, and prices of the
// old date to rename, the prices stored for the new date are deleted first.
// All or nothing: one transaction.
void RollOverExpiry(Con3& con, const QString& oldExpiry, const QString& newExpiry, bool copyCnew);
