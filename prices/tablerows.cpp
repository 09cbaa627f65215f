/*
 * Reads the declared limits of a table's columns once, then tests row values against them by
 * position and returns the first misfit as text.
 */
#include "prices/tablerows.h"

#include "foundation/con3.h"

#include <cmath>

namespace prices {

RowFit::RowFit(Con3& con, const QString& table, const QStringList& columns)
    : m_columns(columns)
{
    const QHash<QString, capture::ColumnLimits> declared = capture::declaredLimits(con, table);
    // Kept in the order of the columns, so a row must list its values in that order too. A column
    // without a declared limit gets a default one.
    for (const QString& column : columns)
        m_limits.append(declared.value(column.toUpper()));
}

std::optional<QString> RowFit::problem(const QVariantList& row) const
{
    using Kind = capture::ColumnLimits::Kind;
    for (qsizetype i = 0; i < row.size() && i < m_limits.size(); ++i) {
        const QVariant& v = row[i];
        const capture::ColumnLimits& limit = m_limits[i];
        if (v.isNull())
            continue;
        if (limit.kind == Kind::Text && limit.length > 0 && v.typeId() == QMetaType::QString
            && v.toString().size() > limit.length)
            return QStringLiteral("\"%1\" is longer than the %2 characters of %3")
                .arg(v.toString())
                .arg(limit.length)
                .arg(m_columns[i]);
        const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
        // Precision minus scale is the number of digits before the point: precision 10 and scale 2
        // refuse 100000000 and above, of either sign.
        if (limit.kind == Kind::Number && limit.precision > 0 && number
            && std::fabs(v.toDouble()) >= std::pow(10.0, limit.precision - std::max(limit.scale, 0)))
            return QStringLiteral("%1 is too large for %2").arg(v.toString(), m_columns[i]);
    }
    return std::nullopt;
}

} // namespace prices
