#include "capture/columntypes.h"

#include "foundation/con3.h"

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
        t.scale = sized ? m.captured(3).toInt() : -1;
    } else if (name.contains("INT")) {
        t.kind = ColumnType::Kind::Number;
        t.scale = 0;
    } else if (name == "REAL" || name.contains("DOUBLE") || name == "FLOAT") {
        t.kind = ColumnType::Kind::Number;
    }
    return t;
}

QHash<QString, ColumnType> columnTypes(Con3& con, const QString& table)
{
    QHash<QString, ColumnType> types;
    if (con.isSqlite()) {
        QSqlQuery q = con.exec("SELECT upper(name), type FROM pragma_table_info(?)", {table.toUpper()});
        while (q.next())
            types.insert(q.value(0).toString(), parseDeclaredType(q.value(1).toString()));
        return types;
    }
    QSqlQuery q = con.exec("SELECT upper(column_name), data_type, character_maximum_length, "
                           "numeric_precision, numeric_scale FROM information_schema.columns "
                           "WHERE table_schema = ? AND upper(table_name) = ?",
                           {con.settings().schema.toLower(), table.toUpper()});
    while (q.next()) {
        ColumnType t;
        const QString type = q.value(1).toString();
        if (type.contains("char") || type == "text") {
            t.kind = ColumnType::Kind::Text;
            t.length = q.value(2).toInt();
        } else if (type == "numeric") {
            t.kind = ColumnType::Kind::Number;
            t.precision = q.value(3).toInt();
            t.scale = q.value(4).isNull() ? -1 : q.value(4).toInt();
        } else if (type == "smallint" || type == "integer" || type == "bigint") {
            t.kind = ColumnType::Kind::Number;
            t.scale = 0;
        } else if (type == "real" || type == "double precision") {
            t.kind = ColumnType::Kind::Number;
        }
        types.insert(q.value(0).toString(), t);
    }
    return types;
}

} // namespace capture
