/*
 * Brings a number to the form its column stores, or refuses it with a DbError, using limits
 * gathered once when the object is built.
 */
#include "foundation/columnscale.h"

#include "foundation/con3.h"

ColumnScale::ColumnScale(Con3& con, const QString& table)
    : m_table(table.toUpper())
    , m_limits(declaredLimits(con, table))
{
    if (m_limits.isEmpty())
        throw DbError(QStringLiteral("The table %1 does not exist").arg(table));
    // The engine's own declaration decides which columns count; the schema's definitions only
    // replace limits of columns already found there.
    const QHash<QString, ColumnLimits> upgraded = upgradedLimits(table);
    for (auto it = upgraded.cbegin(); it != upgraded.cend(); ++it) {
        if (m_limits.contains(it.key()))
            m_limits.insert(it.key(), it.value());
    }
}

double ColumnScale::operator()(const QString& column, double value) const
{
    const ColumnLimits limits = m_limits.value(column.toUpper());
    if (const auto misfit = numberMisfit(limits, m_table + QLatin1Char('.') + column.toUpper(), value))
        throw DbError(misfit->text());
    return roundedToScale(limits, value);
}

QVariant ColumnScale::operator()(const QString& column, const QVariant& value) const
{
    if (value.isNull())
        return value;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Integers take the double overload too, so they come back as a double QVariant.
        return (*this)(column, value.toDouble());
    default:
        return value;
    }
}
