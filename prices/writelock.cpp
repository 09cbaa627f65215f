/*
 * Takes a named PostgreSQL advisory lock that the database releases when the transaction ends;
 * other drivers get only the transaction check.
 */
#include "prices/writelock.h"

#include "foundation/con3.h"

namespace prices {

void lockForWrite(Con3& con, const QString& name)
{
    if (!con.inTransaction())
        throw DbError(QStringLiteral("The lock %1 is taken inside a transaction").arg(name));
    if (con.database().driverName() == QLatin1String("QPSQL"))
        con.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {QStringLiteral("kelvora.") + name});
}

} // namespace prices
