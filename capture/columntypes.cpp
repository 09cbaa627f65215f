/*
 * Reads a table's column types from the database into a map, for a loader that enforces widths and
 * scales itself: columnTypes passes each declared text through parseDeclaredType, and a text
 * outside the expected shape yields Kind::Other, with no limits.
 */
#include "capture/columntypes.h"

#include "foundation/con3.h"
#include "foundation/schema/columntypes.h"

#include <QRegularExpression>

namespace capture {

ColumnType parseDeclaredType(const QString& declared)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\s*([A-Za-z0-9 ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    const auto m = shape.match(declared);
    ColumnType t;
    if (!m.hasMatch())
        return t;
    const QString name = m.captured(1).toUpper();
    const bool sized = m.capturedLength(2) > 0;
    if (name.contains("CHAR") || name == "TEXT" || name == "CLOB") {
        t.kind = ColumnType::Kind::Text;
        t.length = m.captured(2).toInt();
    } else if (name == "NUMERIC" || name == "NUMBER" || name == "DECIMAL") {
        t.kind = ColumnType::Kind::Number;
        t.precision = m.captured(2).toInt();
        // DECIMAL(5) leaves the third capture empty, which converts to 0 and so means whole
        // numbers; without brackets, -1 leaves the value unrounded.
        t.scale = sized ? m.captured(3).toInt() : -1;
    } else if (name.contains("INT")) {
        t.kind = ColumnType::Kind::Number;
        // Integer types take no decimals but have no digit limit, as precision stays 0.
        t.scale = 0;
    } else if (name == "REAL" || name.contains("DOUBLE") || name == "FLOAT") {
        t.kind = ColumnType::Kind::Number;
    }
    return t;
}

QHash<QString, ColumnType> columnTypes(Con3& con, const QString& table)
{
    QHash<QString, ColumnType> types;
    for (const schema::ColumnLayout& c : schema::readTableLayout(con, table))
        types.insert(c.name, parseDeclaredType(c.type));
    return types;
}

} // namespace capture
