#pragma once
#include <QString>

// Names of the locks (Con3::lockExclusive) that keep two desks from writing
// the same prices or contracts at once.
namespace prices {

inline const QString kPriceTableLock = QStringLiteral("CODAILYPRICE");
inline const QString kContractTableLock = QStringLiteral("COCONTRACTS");
inline const QString kBroadcastTableLock = QStringLiteral("SECURITIES");

} // namespace prices
