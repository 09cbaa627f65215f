#pragma once
#include "foundation/guardedquery.h"

// The SQLite desk's guarded connection: an empty database with the desk's
// file attached read-only as SYSADM, and an authorizer that lets through
// reads of every table but those tableKeptFromQueries names.
std::unique_ptr<GuardedConnection> openSqliteGuarded(const QString& databaseFile);
