#pragma once
#include <QString>

class Con3;

// Writes that must not run twice at once on one database (two desks loading
// the same prices) hold a named lock to the end of their transaction.
// SQLite's write transaction already excludes every other writer; PostgreSQL
// takes a transaction-level advisory lock on the name. Belongs in the
// connection's dialect; kept here until the connection offers it.
namespace prices {

inline const QString kPriceTableLock = QStringLiteral("CODAILYPRICE");
inline const QString kContractTableLock = QStringLiteral("COCONTRACTS");
inline const QString kBroadcastTableLock = QStringLiteral("SECURITIES");

void lockForWrite(Con3& con, const QString& name);

} // namespace prices
