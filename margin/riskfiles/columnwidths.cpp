#include "margin/riskfiles/columnwidths.h"

#include "foundation/con3.h"
#include "foundation/schema/columntypes.h"

#include <QRegularExpression>

namespace riskfiles {

ColumnWidths::ColumnWidths(Con3& con, const QString& table) : m_table(table)
{
    static const QRegularExpression text(QStringLiteral("^(VAR)?CHAR\\((\\d+)\\)$"));
    const QList<schema::ColumnLayout> columns = schema::readTableLayout(con, table);
    if (columns.isEmpty())
        throw DbError(QStringLiteral("The table %1 does not exist").arg(table));
    for (const schema::ColumnLayout& c : columns) {
        const auto m = text.match(c.type);
        m_widths.insert(c.name, m.hasMatch() ? m.captured(2).toInt() : 0);
    }
}

void ColumnWidths::check(const QString& column, const QString& text, qint64 line, const QString& what) const
{
    const int w = width(column);
    if (w > 0 && text.size() > w)
        throw DbError(QStringLiteral("Line %1: the %2 \"%3\" is longer than the %4 characters of %5.%6.")
                          .arg(line)
                          .arg(what, text)
                          .arg(w)
                          .arg(m_table, column));
}

} // namespace riskfiles
