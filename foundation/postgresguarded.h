#pragma once
#include "foundation/guardedquery.h"

class Con3;

// The PostgreSQL desk's guarded connection: a connection of its own as the
// installation's read-only role (ConnectionSettings::queryUser), which the
// desk grants SELECT on its tables but those tableKeptFromQueries names;
// each statement is prepared (one command only) and read through a cursor
// in a READ ONLY transaction with a statement timeout. Refuses to open
// without that role, with a role that may do more than read, or with a
// desk schema not called sysadm.
std::unique_ptr<GuardedConnection> openPostgresGuarded(Con3& desk);
