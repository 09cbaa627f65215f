/*
 * Translates declared column types into the SQL of the engine in use, and types read back from an
 * engine into one common spelling. createTableSql() goes the first way through sqlType();
 * readTableLayout() goes the second through normalisedType(), and columnType() and readLayout()
 * build on it. Both ways cut the declaration with splitDeclared().
 */
#include "foundation/schema/columntypes.h"

#include "foundation/con3.h"
#include "foundation/schema/definitions.h"

#include <QRegularExpression>

namespace schema {

namespace {

// Splits "VARCHAR2(1) DEFAULT 'N'" into the type and what follows it.
std::pair<QString, QString> splitDeclared(const QString& declared)
{
    // The type ends at a ')' that comes before any space, else at the first space, else with the
    // text: "NUMBER DEFAULT (1)" is cut after NUMBER, not at the bracket.
    const QString text = declared.trimmed();
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    qsizetype end = text.size();
    if (close >= 0 && (space < 0 || close < space))
        end = close + 1;
    else if (space >= 0)
        end = space;
    // Only the type goes to upper case; a quoted default keeps its own.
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
    if (base == QLatin1String("DATE") || base == QLatin1String("TIMESTAMP"))
        return base;
    throw DbError(QStringLiteral("Unknown column type: %1").arg(base));
}

} // namespace

QString sqlType(const Con3& con, const QString& declared)
{
    const auto [base, rest] = splitDeclared(declared);
    // Taken before mapBaseType(), which would throw on it. Whatever is declared after ROWID is
    // dropped.
    if (base == QLatin1String("ROWID")) {
        return con.dialect().autoNumberedKeyType();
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
    // PostgreSQL's name has a space in it, where splitDeclared() would cut and leave "CHARACTER";
    // with it replaced, "character varying(10)" ends as "VARCHAR(10)".
    QString declared = sqlType.trimmed().toUpper();
    // PostgreSQL's own spelling of the text type.
    if (declared.startsWith(QLatin1String("CHARACTER VARYING")))
        declared.replace(0, 17, QStringLiteral("VARCHAR"));
    QString t = splitDeclared(declared).first;
    t.remove(QLatin1Char(' '));
    if (t == QLatin1String("INTEGER") || t == QLatin1String("BIGSERIAL"))
        return QStringLiteral("BIGINT");
    // A scale of 0 means the same as none, so NUMERIC(10,0) becomes NUMERIC(10) and the two
    // compare equal.
    static const QRegularExpression zeroScale(QStringLiteral("^NUMERIC\\((\\d+),0\\)$"));
    if (const auto m = zeroScale.match(t); m.hasMatch())
        return QStringLiteral("NUMERIC(%1)").arg(m.captured(1));
    return t;
}

QString createTableSql(const Con3& con, const Table& table)
{
    QStringList cols;
    // Names go into the SQL text itself, so each passes checkedIdentifier() first.
    for (const Column& c : table.columns)
        cols << Con3::checkedIdentifier(c.name) + QLatin1Char(' ') + sqlType(con, c.type);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(Con3::checkedIdentifier(table.name), cols.join(", "));
}

QList<ColumnLayout> readTableLayout(Con3& con, const QString& table)
{
    QList<ColumnLayout> cols;
    for (const auto& [name, declared] : con.dialect().declaredColumns(con, table))
        cols.append({name, normalisedType(declared)});
    return cols;
}

QString columnType(Con3& con, const QString& table, const QString& column)
{
    // Only the asked name is put in upper case; the names read are compared as they come.
    for (const ColumnLayout& c : readTableLayout(con, table))
        if (c.name == column.toUpper())
            return c.type;
    return {};
}

SchemaLayout readLayout(Con3& con)
{
    SchemaLayout layout;
    for (const QString& table : con.tableNames())
        layout.insert(table, readTableLayout(con, table));
    return layout;
}

} // namespace schema
