/*
 * Takes the declared column limits of one table when the object is built, then measures texts
 * against them without another query. A width of 0 switches the check off for a column, which is
 * how columns of other kinds than text pass through.
 */
#include "margin/riskfiles/columnwidths.h"

#include "capture/columnlimits.h"
#include "foundation/dberror.h"

namespace riskfiles {

ColumnWidths::ColumnWidths(Con3& con, const QString& table) : m_table(table)
{
    const QHash<QString, capture::ColumnLimits> limits = capture::declaredLimits(con, table);
    if (limits.isEmpty())
        throw DbError(QStringLiteral("The table %1 does not exist").arg(table));
    for (auto it = limits.cbegin(); it != limits.cend(); ++it)
        m_widths.insert(it.key(), it->kind == capture::ColumnLimits::Kind::Text ? it->length : 0);
}

void ColumnWidths::check(const QString& column, const QString& text, qint64 line, const QString& what) const
{
    const int w = width(column);
    // A text of exactly w characters still fits.
    if (w > 0 && text.size() > w)
        throw DbError(QStringLiteral("Line %1: the %2 \"%3\" is longer than the %4 characters of %5.%6.")
                          .arg(line)
                          .arg(what, text)
                          .arg(w)
                          .arg(m_table, column));
}

} // namespace riskfiles
