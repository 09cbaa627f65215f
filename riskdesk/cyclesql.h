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

// Decimal arithmetic, exact on both engines (Con3::decimalSum and the
// rest): the cycle's figures are computed with these, so that SQLite rounds
// the same decimal the server does (226.345 - 226 is 0.345, not the
// 0.34499999999999886 of binary arithmetic).
inline QString plus(const Con3& con, const QStringList& terms)
{
    return con.decimalAddition(terms);
}

inline QString minus(const Con3& con, const QString& a, const QString& b)
{
    return con.decimalDifference(a, b);
}

inline QString times(const Con3& con, const QStringList& factors)
{
    return con.decimalProduct(factors);
}

// a / b; the caller tests b for 0 first.
inline QString over(const Con3& con, const QString& a, const QString& b)
{
    return con.decimalQuotient(a, b);
}

// SUM over the rows of the factors' product.
inline QString total(const Con3& con, const QStringList& factors)
{
    return con.decimalSum(factors);
}

// An amount kept to 2 decimals.
inline QString money(const Con3& con, const QString& expr)
{
    return rounded(con, expr, 2);
}

} // namespace cyclesql
