#pragma once
#include "foundation/con3.h"

#include <QString>

// Small pieces of SQL the cycle's statements share.
namespace cyclesql {

// A text column that is empty: NULL, or '' where an engine keeps it apart.
inline QString emptyAs(const QString& column, const QString& value)
{
    return QStringLiteral("COALESCE(NULLIF(%1, ''), %2)").arg(column, value);
}

// `expr` rounded to `places` decimals on its decimal value, halves away from
// zero, the same on both engines.
inline QString rounded(const Con3& con, const QString& expr, int places)
{
    return con.roundedExpr(expr, places);
}

// An amount kept to 2 decimals.
inline QString money(const Con3& con, const QString& expr)
{
    return rounded(con, expr, 2);
}

} // namespace cyclesql
