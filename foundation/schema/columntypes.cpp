#include "foundation/schema/columntypes.h"

#include "foundation/con3.h"
#include "foundation/schema/definitions.h"

#include <QRegularExpression>

namespace schema {

namespace {

// Splits "VARCHAR2(1) DEFAULT 'N'" into the type and what follows it.
std::pair<QString, QString> splitDeclared(const QString& declared)
{
    const QString text = declared.trimmed();
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    qsizetype end = text.size();
    if (close >= 0 && (space < 0 || close < space))
        end = close + 1;
    else if (space >= 0)
        end = space;
    return {text.left(end).toUpper(), text.mid(end).trimmed()};
}

QString mapBaseType(const QString& base)
{
    static const QRegularExpression varchar2(QStringLiteral("^VARCHAR2?\\((\\d+)\\)$"));
    static const QRegularExpression number(QStringLiteral("^(?:NUMBER|NUMERIC)(\\(\\d+(?:,\\d+)?\\))?$"));
    if (const auto m = varchar2.match(base); m.hasMatch())
        return QStringLiteral("VARCHAR(%1)").arg(m.captured(1));
    if (const auto m = number.match(base); m.hasMatch())
        return QStringLiteral("NUMERIC") + m.captured(1);
    if (base == QLatin1String("DATE"))
        return base;
    throw DbError(QStringLiteral("Unknown column type: %1").arg(base));
}

QString pgType(const QString& dataType, const QVariant& length, const QVariant& precision, const QVariant& scale)
{
    const QString t = dataType.toUpper();
    if (t == QLatin1String("CHARACTER VARYING"))
        return length.isNull() ? QStringLiteral("VARCHAR") : QStringLiteral("VARCHAR(%1)").arg(length.toInt());
    if (t == QLatin1String("NUMERIC")) {
        if (precision.isNull())
            return QStringLiteral("NUMERIC");
        if (scale.isNull() || scale.toInt() == 0)
            return QStringLiteral("NUMERIC(%1)").arg(precision.toInt());
        return QStringLiteral("NUMERIC(%1,%2)").arg(precision.toInt()).arg(scale.toInt());
    }
    if (t == QLatin1String("INTEGER") || t == QLatin1String("BIGINT"))
        return QStringLiteral("BIGINT");
    return t;
}

const char* pgColumnsQuery =
    "SELECT upper(c.table_name), upper(c.column_name), c.data_type, c.character_maximum_length, "
    "c.numeric_precision, c.numeric_scale "
    "FROM information_schema.columns c JOIN information_schema.tables t "
    "ON t.table_schema = c.table_schema AND t.table_name = c.table_name "
    "WHERE c.table_schema = ? AND t.table_type = 'BASE TABLE' ";

} // namespace

QString sqlType(const Con3& con, const QString& declared)
{
    const auto [base, rest] = splitDeclared(declared);
    if (base == QLatin1String("ROWID")) {
        // Never reuse an id: a screen may still hold the id of a deleted row.
        return con.isSqlite() ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                              : QStringLiteral("BIGSERIAL PRIMARY KEY");
    }
    QString sql = mapBaseType(base);
    if (!rest.isEmpty()) {
        // SQLite lets a PRIMARY KEY column hold NULL unless told otherwise.
        if (rest.compare(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive) == 0)
            sql += QStringLiteral(" NOT NULL PRIMARY KEY");
        else
            sql += QLatin1Char(' ') + rest;
    }
    return sql;
}

QString normalisedType(const QString& sqlType)
{
    QString t = splitDeclared(sqlType).first;
    t.remove(QLatin1Char(' '));
    if (t == QLatin1String("INTEGER") || t == QLatin1String("BIGSERIAL"))
        return QStringLiteral("BIGINT");
    static const QRegularExpression zeroScale(QStringLiteral("^NUMERIC\\((\\d+),0\\)$"));
    if (const auto m = zeroScale.match(t); m.hasMatch())
        return QStringLiteral("NUMERIC(%1)").arg(m.captured(1));
    return t;
}

QString createTableSql(const Con3& con, const Table& table)
{
    QStringList cols;
    for (const Column& c : table.columns)
        cols << Con3::checkedIdentifier(c.name) + QLatin1Char(' ') + sqlType(con, c.type);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(Con3::checkedIdentifier(table.name), cols.join(", "));
}

QList<ColumnLayout> readTableLayout(Con3& con, const QString& table)
{
    QList<ColumnLayout> cols;
    if (con.isSqlite()) {
        QSqlQuery q = con.exec("SELECT upper(name), type FROM pragma_table_info(?) ORDER BY cid", {table.toUpper()});
        while (q.next())
            cols.append({q.value(0).toString(), normalisedType(q.value(1).toString())});
        return cols;
    }
    QSqlQuery q = con.exec(QString::fromLatin1(pgColumnsQuery)
                               + QStringLiteral("AND upper(c.table_name) = ? ORDER BY c.ordinal_position"),
                           {con.settings().schema.toLower(), table.toUpper()});
    while (q.next())
        cols.append({q.value(1).toString(), pgType(q.value(2).toString(), q.value(3), q.value(4), q.value(5))});
    return cols;
}

QString columnType(Con3& con, const QString& table, const QString& column)
{
    for (const ColumnLayout& c : readTableLayout(con, table))
        if (c.name == column.toUpper())
            return c.type;
    return {};
}

SchemaLayout readLayout(Con3& con)
{
    SchemaLayout layout;
    if (con.isSqlite()) {
        for (const QString& table : con.tableNames())
            layout.insert(table, readTableLayout(con, table));
        return layout;
    }
    QSqlQuery q = con.exec(QString::fromLatin1(pgColumnsQuery) + QStringLiteral("ORDER BY 1, c.ordinal_position"),
                           {con.settings().schema.toLower()});
    while (q.next())
        layout[q.value(0).toString()].append(
            {q.value(1).toString(), pgType(q.value(2).toString(), q.value(3), q.value(4), q.value(5))});
    return layout;
}

} // namespace schema
