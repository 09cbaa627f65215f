/*
 * Names the tables closed to typed statements, and holds the interfaces' destructors.
 */
#include "foundation/guardedquery.h"

bool tableKeptFromQueries(const QString& table)
{
    const QString name = table.trimmed().toUpper();
    // Searching from position 1 leaves LOGINS readable but keeps TRADELOG back.
    return name == QLatin1String("USERFILE") || name.indexOf(QLatin1String("LOG"), 1) > 0;
}

QueryCursor::~QueryCursor() = default;
GuardedConnection::~GuardedConnection() = default;
