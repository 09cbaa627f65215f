#pragma once
#include "capture/daytable.h"
#include "foundation/con3.h"

#include <QString>

// Small pieces of SQL the cycle's statements share.
namespace cyclesql {

// A bound date where the statement cannot infer its type (select lists).
inline QString dateParam(const Con3& con)
{
    return capture::dateParameter(con);
}

// A text column that is empty: NULL, or '' where an engine keeps it apart.
inline QString emptyAs(const QString& column, const QString& value)
{
    return QStringLiteral("COALESCE(NULLIF(%1, ''), %2)").arg(column, value);
}

} // namespace cyclesql
