/*
 * Supplies the query builder with its data: it tests typed statements, lists tables with their
 * columns and indexes, and keeps named statements in QUERYTABLE. Typed text goes through
 * queryRefusal and can then be wrapped by orderedStatement, while the table browser gets its text
 * from tableRowsStatement; these functions return a verdict or a statement and run nothing
 * themselves. The dictionary listings are flat value lists cut into rows by the number of
 * headings. Saving checks the lengths first, then writes in one transaction under a table lock.
 */
#include "reports/querybuilder.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/guardedquery.h"

#include <QSqlQuery>

namespace reports {

// The tests run in order and the first that applies gives the message. Case counts: "Select" or a
// leading blank is refused just as UPDATE is. A text without "SYSADM." stays in the window, the
// other two refusals empty it.
std::optional<QueryRefusal> queryRefusal(const QString& text)
{
    const QString start = text.left(6);
    if (start != QLatin1String("SELECT") && start != QLatin1String("select"))
        return QueryRefusal{QStringLiteral("Only Queris Are Allowed"), true};
    if (!text.contains(QLatin1String("SYSADM.")) || text.contains(QLatin1String("SYS."))
        || text.contains(QLatin1String("SYSTEM.")))
        return QueryRefusal{QStringLiteral("Missing Expression!"), false};
    if (text.contains(QLatin1String("_LOG")) || text.contains(QLatin1String("SYSADM.USERFILE")))
        return QueryRefusal{QStringLiteral("Table or View does not Exist!"), true};
    return std::nullopt;
}

QStringList queryTables(Con3& con)
{
    QStringList tables;
    for (const QString& table : con.tableNames()) {
        if (!tableKeptFromQueries(table))
            tables << table;
    }
    return tables;
}

QString tableRowsStatement(const QString& table)
{
    if (tableKeptFromQueries(table))
        throw DbError(QStringLiteral("Table or View does not Exist!"));
    // A table name cannot be bound as a parameter, so it passes checkedIdentifier before it joins
    // the text. The lower-case prefix would not get through queryRefusal, which looks for
    // "SYSADM."; this statement is not meant to take that path.
    return QStringLiteral("select * from sysadm.") + Con3::checkedIdentifier(table);
}

DictionaryRows tableColumns(Con3& con, const QString& table)
{
    DictionaryRows out;
    out.headings = {QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME"), QStringLiteral("COLUMN_NAME"),
                    QStringLiteral("DATA_TYPE"), QStringLiteral("COLUMN_ID")};
    out.rows.columns = int(out.headings.size());
    int id = 0;
    for (const auto& [column, type] : con.dialect().declaredColumns(con, table)) {
        // Five values a row, in the order of the headings; a heading added above needs its value
        // here, or the following cells slide into the wrong columns. COLUMN_ID is counted here,
        // from 1.
        out.rows.values.insert(out.rows.values.end(), {QStringLiteral("SYSADM"), table.toUpper(), column, type,
                                                       QVariant(qlonglong(++id))});
    }
    return out;
}

DictionaryRows tableIndexes(Con3& con, const QString& table)
{
    DictionaryRows out;
    out.headings = {QStringLiteral("INDEX_NAME"), QStringLiteral("TABLE_OWNER"), QStringLiteral("TABLE_NAME"),
                    QStringLiteral("COLUMN_NAME"), QStringLiteral("COLUMN_POSITION")};
    out.rows.columns = int(out.headings.size());
    for (const IndexColumn& c : con.indexColumns(table)) {
        out.rows.values.insert(out.rows.values.end(), {c.index, QStringLiteral("SYSADM"), table.toUpper(), c.column,
                                                       QVariant(qlonglong(c.position))});
    }
    return out;
}

// Wrapping the statement leaves its own ORDER BY intact and lets the position refer to an output
// column: column 0 ascending becomes ORDER BY 1 ASC NULLS FIRST. Nulls rank lowest in both
// directions.
QString orderedStatement(const QString& statement, int column, bool ascending)
{
    QString inner = statement.trimmed();
    // A semicolon inside the parentheses would end the statement too early. Trimming after each
    // one also catches "; ;".
    while (inner.endsWith(QLatin1Char(';')))
        inner = inner.chopped(1).trimmed();
    // The line break ends a comment the text may close with.
    return QStringLiteral("SELECT * FROM (\n%1\n) AS kelvora_sorted ORDER BY %2 %3")
        .arg(inner)
        .arg(column + 1)
        .arg(ascending ? QStringLiteral("ASC NULLS FIRST") : QStringLiteral("DESC NULLS LAST"));
}

QList<SavedQuery> savedQueries(Con3& con, const QString& prefix)
{
    QSqlQuery q = prefix.isEmpty()
                      ? con.exec(QStringLiteral("SELECT NAME, QUERY FROM QUERYTABLE"))
                      : con.exec(QStringLiteral("SELECT NAME, QUERY FROM QUERYTABLE WHERE ")
                                     + con.likeExpr(QStringLiteral("NAME"), QStringLiteral("?")),
                                 {prefix + QLatin1Char('%')});
    QList<SavedQuery> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

bool savedQueryExists(Con3& con, const QString& name)
{
    return con.exists(QStringLiteral("SELECT 1 FROM QUERYTABLE WHERE NAME = ?"), {name});
}

std::optional<QString> savedQueryMisfit(Con3& con, const QString& name, const QString& query)
{
    // The limits come from the table's own columns, not from constants here. The name is tested
    // first, so when both are too long only the name is reported.
    const ColumnFit fit(con, QStringLiteral("QUERYTABLE"));
    if (auto misfit = fit.textMisfit(QStringLiteral("NAME"), name))
        return QStringLiteral("The query name %1.").arg(misfit->text());
    if (auto misfit = fit.textMisfit(QStringLiteral("QUERY"), query))
        return QStringLiteral("The query is longer than the %1 characters a saved query holds (%2 characters).")
            .arg(misfit->limit)
            .arg(query.size());
    return std::nullopt;
}

void saveQuery(Con3& con, const QString& name, const QString& query)
{
    if (auto misfit = savedQueryMisfit(con, name, query))
        throw DbError(*misfit);
    Transaction transaction(con);
    // Taken before the UPDATE: otherwise two desks could both find no row to update and both
    // insert one.
    con.lockExclusive(QStringLiteral("QUERYTABLE"));
    if (con.execCounted(QStringLiteral("UPDATE QUERYTABLE SET QUERY = ? WHERE NAME = ?"), {query, name}) == 0)
        con.exec(QStringLiteral("INSERT INTO QUERYTABLE (NAME, QUERY) VALUES (?, ?)"), {name, query});
    transaction.commit();
}

} // namespace reports
