#pragma once
#include <QString>

// Small pieces of SQL the cycle's statements share.
namespace cyclesql {

// A text column that is empty: NULL, or '' where an engine keeps it apart.
inline QString emptyAs(const QString& column, const QString& value)
{
    return QStringLiteral("COALESCE(NULLIF(%1, ''), %2)").arg(column, value);
}

// `expr` rounded to `places` decimals, halves away from zero, as ROUND(expr,
// places) gives it. Written as a whole-number ROUND of the scaled value:
// SQLite rounds to a whole number directly but to decimals by way of the
// value's text, which was most of the position build's time.
inline QString rounded(const QString& expr, int places)
{
    if (places == 0)
        return QStringLiteral("ROUND(%1, 0)").arg(expr);
    const QString scale = QStringLiteral("1") + QString(places, QLatin1Char('0'));
    return QStringLiteral("(ROUND((%1) * %2, 0) / %2.0)").arg(expr, scale);
}

// An amount kept to 2 decimals.
inline QString money(const QString& expr)
{
    return rounded(expr, 2);
}

} // namespace cyclesql
