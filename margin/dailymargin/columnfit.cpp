/*
 * Checks and rounds values against the declared column limits of one table. The constructor loads
 * the limits once, and later calls only look them up in memory. numberMisfit judges the value that
 * rounded returns, so the check sees the same number a caller keeps after rounding.
 */
#include "margin/dailymargin/columnfit.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"

#include <cmath>

namespace dailymargin {

ColumnFit::ColumnFit(Con3& con, const QString& table) : m_limits(capture::declaredLimits(con, table))
{
    if (m_limits.isEmpty())
        throw DbError(QStringLiteral("The table %1 does not exist").arg(table));
}

capture::ColumnLimits ColumnFit::limits(const QString& column) const
{
    return m_limits.value(column.toUpper());
}

int ColumnFit::width(const QString& column) const
{
    const capture::ColumnLimits l = limits(column);
    return l.kind == capture::ColumnLimits::Kind::Text ? l.length : 0;
}

QString ColumnFit::textMisfit(const QString& column, const QString& text) const
{
    const int max = width(column);
    if (max > 0 && text.size() > max)
        return QStringLiteral("\"%1\" is longer than the %2 characters %3 holds").arg(text).arg(max).arg(column);
    return {};
}

double ColumnFit::rounded(const QString& column, double value) const
{
    const capture::ColumnLimits l = limits(column);
    if (l.kind != capture::ColumnLimits::Kind::Number || l.scale < 0)
        return value;
    return rounding::halfAwayFromZero(value, l.scale);
}

QString ColumnFit::numberMisfit(const QString& column, double value) const
{
    // NaN has to be caught first: it compares false with any bound, so the range test below would
    // let it through.
    if (!std::isfinite(value))
        return QStringLiteral("%1 is not a number %2 can hold").arg(value).arg(column);
    const capture::ColumnLimits l = limits(column);
    if (l.kind != capture::ColumnLimits::Kind::Number || l.precision <= 0)
        return {};
    // With precision 6 and scale 2, whole is 4 and the bound is 10000: 9999.99 fits, while
    // 9999.996 rounds to 10000 and is refused.
    const int whole = l.precision - std::max(l.scale, 0);
    if (std::fabs(rounded(column, value)) >= std::pow(10.0, whole))
        return QStringLiteral("%1 does not fit the %2 digits of %3").arg(value, 0, 'g', 15).arg(l.precision).arg(column);
    return {};
}

} // namespace dailymargin
