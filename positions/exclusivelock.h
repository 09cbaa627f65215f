#pragma once
#include <QString>

class Con3;

namespace positions {

// Holds the named lock until the current transaction ends, so that two desks
// on one database never run the same replacing write at once: the second
// waits for the first to commit. On SQLite the transaction's write lock
// (BEGIN IMMEDIATE) already makes writers take turns; PostgreSQL takes an
// advisory lock. The one engine-specific piece of this subsystem, meant for
// the connection's dialect.
void lockExclusive(Con3& con, const QString& key);

} // namespace positions
