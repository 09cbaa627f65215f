/*
 * Takes a named advisory lock on PostgreSQL, and on every engine first insists on an open
 * transaction, whose end releases it.
 */
#include "positions/exclusivelock.h"

#include "foundation/con3.h"

namespace positions {

void lockExclusive(Con3& con, const QString& key)
{
    if (!con.inTransaction())
        throw DbError(QStringLiteral("The lock \"%1\" needs an open transaction").arg(key));
    if (con.database().driverName() == QLatin1String("QPSQL"))
        con.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {key});
}

} // namespace positions
