/*
 * Builds and runs the SELECT that fills the client grid from a configurable list of fields.
 * ReadClientGrid() reads that list, ClientGridSql() turns it into SQL, and each field and order
 * name passes through summaryColumn() on the way.
 */
#include "riskdesk/clientgrid.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

// The column of CLIENT_SUMM that `name` names, as the table spells it.
QString summaryColumn(const QStringList& columns, const QString& name)
{
    // Names cannot be bound as parameters, so the text put into the SQL is the table's own column
    // name, found without regard to case or outer blanks.
    const QString wanted = name.trimmed();
    for (const QString& c : columns) {
        if (c.compare(wanted, Qt::CaseInsensitive) == 0)
            return Con3::checkedIdentifier(c.toUpper());
    }
    throw DbError(QStringLiteral("The client grid names %1, which is not a column of CLIENT_SUMM.").arg(name));
}

QString orderClause(const QStringList& columns, const ClientGridQuery& query)
{
    if (query.orderField.isEmpty())
        return {};
    // NULLs rank above every value, as the back office's database ranks them.
    QString direction;
    // The match is exact: "asc" gives no order, and the order field is then not looked up at all.
    if (query.orderDirection == QLatin1String("Asc"))
        direction = QStringLiteral(" ASC NULLS LAST");
    else if (query.orderDirection == QLatin1String("Desc"))
        direction = QStringLiteral(" DESC NULLS FIRST");
    else
        return {};
    return QStringLiteral(" ORDER BY cs.") + summaryColumn(columns, query.orderField) + direction;
}

} // namespace

QString ClientGridSql(Con3& con, const std::vector<ClientGridColumn>& fields, const ClientGridQuery& query)
{
    // Place 0 has to lead the list, because the branch is put in right after the first field.
    if (fields.empty() || fields.front().FieldIndex != 0)
        throw DbError(QStringLiteral("CUSTOM_VIEW shows no field at place 0 (the client code): "
                                     "the client grid cannot be filled."));
    const QStringList columns = con.columnNames(QStringLiteral("CLIENT_SUMM"));
    QStringList select;
    for (const ClientGridColumn& f : fields) {
        select << QStringLiteral("cs.") + summaryColumn(columns, f.FieldName);
        // One entry means that only the field of place 0 is in, so the branch lands second and the
        // other fields follow it.
        if (select.size() == 1 && query.includeBranch)
            select << QStringLiteral("COALESCE(NULLIF(p.BRANCHIND, ''), 'NOT DEFINED')");
    }
    QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", "))
                  + QStringLiteral(" FROM CLIENT_SUMM cs");
    if (query.includeBranch)
        sql += QStringLiteral(" JOIN PARTYMST p ON cs.CODE = p.PAR_CODE");
    return sql + orderClause(columns, query);
}

GridRows ReadClientGrid(Con3& con, const ClientGridQuery& query, int columns)
{
    // With includeBranch the branch is one of the values of a row, so `columns` has to count it.
    const QString sql = ClientGridSql(con, ReadClientGridColumns(con), query);
    QSqlQuery q = con.exec(sql);
    return readGridRows(q, columns);
}

double LakhsTotal(double rupees)
{
    // 12,500 rupees are 0.125 lakhs and give 0.12, while 37,500 are 0.375 and give 0.38.
    return rounding::halfToEven(rupees / 100000.0, 2);
}
