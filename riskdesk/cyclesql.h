#pragma once
#include <QString>

// Small pieces of SQL the cycle's statements share.
namespace cyclesql {

// A text column that is empty: NULL, or '' where an engine keeps it apart.
inline QString emptyAs(const QString& column, const QString& value)
{
    return QStringLiteral("COALESCE(NULLIF(%1, ''), %2)").arg(column, value);
}

} // namespace cyclesql
