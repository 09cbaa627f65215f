#include "capture/daysteps.h"

#include "capture/keyedupdate.h"
#include "foundation/con3.h"

namespace capture {
namespace {

// The trade key as the unique index holds it: an empty order number or time
// is a value of its own, equal to another empty one.
QStringList tradeKeyParts(Exchange exchange, const QString& alias)
{
    QStringList parts = {alias + QStringLiteral("TRADENO"),
                         QStringLiteral("(COALESCE(%1ORDERNO, 0))").arg(alias),
                         QStringLiteral("(CASE WHEN %1ORDERNO IS NULL THEN 1 ELSE 0 END)").arg(alias)};
    if (exchange != Exchange::Tavro)
        parts << QStringLiteral("(COALESCE(%1TRADE_TIME, ''))").arg(alias);
    return parts;
}

} // namespace

void lockDay(Con3& con, const DayTable& day)
{
    con.lockExclusive(QStringLiteral("trade capture ") + day.name());
}

bool EnsureDayTable(Con3& con, const DayTable& day, const QStringList& keyColumns, bool indexNow)
{
    if (con.tableExists(day.name()))
        return false;
    con.createEmptyCopy(QStringLiteral("COTRNMAST"), day.name());
    if (indexNow)
        EnsureKeyIndex(con, day, keyColumns);
    return true;
}

void EnsureKeyIndex(Con3& con, const DayTable& day, const QStringList& keyColumns)
{
    QStringList columns;
    for (const QString& c : keyColumns)
        columns << Con3::checkedIdentifier(c);
    con.exec(day.sql(QStringLiteral("CREATE INDEX IF NOT EXISTS {day}_IDX ON {day} (")
                     + columns.join(QStringLiteral(", ")) + QStringLiteral(")")));
}

void EnsureImpFlagIndex(Con3& con, const DayTable& day)
{
    con.exec(day.sql(u"CREATE INDEX IF NOT EXISTS {day}_IDX1 ON {day} (IMP_FLAG)"));
}

void EnsureTradeKeyIndex(Con3& con, const DayTable& day)
{
    const QString create = day.sql(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS {day}_KEY ON {day} (")
                                   + tradeKeyParts(day.exchange(), QString()).join(QStringLiteral(", "))
                                   + QStringLiteral(")"));
    try {
        con.exec(create);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("The day's table %1 holds a trade more than once, so its trade key cannot be "
                                     "made unique; remove the extra rows and refresh again (%2)")
                          .arg(day.name(), e.message()));
    }
}

QString heldTradeKeySql(const QString& stagedOrderNo, const QString& stagedTime)
{
    return QStringLiteral("d.TRADENO = t.TRADENO AND COALESCE(d.ORDERNO, 0) = COALESCE(%1, 0) "
                          "AND (CASE WHEN d.ORDERNO IS NULL THEN 1 ELSE 0 END) = (CASE WHEN %1 IS NULL THEN 1 ELSE 0 END) "
                          "AND COALESCE(d.TRADE_TIME, '') = COALESCE(%2, '')")
        .arg(stagedOrderNo, stagedTime);
}

bool hasUncopiedRows(Con3& con, const DayTable& day)
{
    return con.tableExists(day.name()) && con.exists(day.sql(u"SELECT 1 FROM {day} WHERE IMP_FLAG IS NULL LIMIT 1"));
}

QStringList CheckMissingContracts(Con3& con, const DayTable& day)
{
    // Distinct names first: the day's table is large, its contracts few.
    QSqlQuery q = con.exec(day.sql(u"SELECT x.SECURITYNAME FROM (SELECT DISTINCT SECURITYNAME FROM {day}) x "
                                   u"WHERE NOT EXISTS (SELECT 1 FROM COCONTRACTS c WHERE "
                                   u"c.CONTNAME = x.SECURITYNAME AND c.EXCHANGE = ?) ORDER BY 1"),
                           {day.exchangeCode()});
    QStringList missing;
    while (q.next())
        missing << q.value(0).toString();
    q.finish();
    if (missing.isEmpty())
        return missing;
    con.exec(day.sql(u"DELETE FROM {day} WHERE IMP_FLAG IS NULL"));
    if (!con.exists(day.sql(u"SELECT 1 FROM {day}")))
        con.dropTable(day.name());
    return missing;
}

void applyContractValues(Con3& con, const DayTable& day, const Condition& scope,
                         const std::optional<Condition>& unitsScope, bool emptyWhenMissing)
{
    KeyedUpdate u;
    u.rows = QStringLiteral("d.IMP_FLAG IS NULL AND (") + scope.sql + QStringLiteral(")");
    u.params = scope.params;
    u.dayKeys = {QStringLiteral("d.SECURITYNAME")};
    u.keyNames = {QStringLiteral("contract")};
    u.lookup = QStringLiteral("COCONTRACTS l");
    u.match = QStringLiteral("l.EXCHANGE = '") + day.exchangeCode() + QStringLiteral("' AND l.CONTNAME = {K0}");
    u.values = {QStringLiteral("l.COMULTIPLIER"), QStringLiteral("l.MKTLOT")};
    u.valueTypes = {QStringLiteral("NUMERIC"), QStringLiteral("NUMERIC")};
    u.assignments = {QStringLiteral("MULTIPLIER = {V0}")};
    if (unitsScope) {
        u.assignments << QStringLiteral("TRN_QTY = CASE WHEN ") + unitsScope->sql
                             + QStringLiteral(" THEN d.TRN_QTY * {V1} ELSE d.TRN_QTY END");
        u.assignmentParams = unitsScope->params;
    }
    applyKeyedUpdate(con, day, u);
    if (!emptyWhenMissing)
        return;
    QString set = QStringLiteral("MULTIPLIER = NULL");
    QVariantList params;
    if (unitsScope) {
        set += QStringLiteral(", TRN_QTY = CASE WHEN ") + unitsScope->sql + QStringLiteral(" THEN NULL ELSE d.TRN_QTY END");
        params = unitsScope->params;
    }
    con.exec(day.sql(QStringLiteral("UPDATE {day} AS d SET ") + set
                     + QStringLiteral(" WHERE d.IMP_FLAG IS NULL AND (") + scope.sql
                     + QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM COCONTRACTS c WHERE c.EXCHANGE = ? "
                                      "AND c.CONTNAME = d.SECURITYNAME)")),
             params + scope.params + QVariantList{day.exchangeCode()});
}

qint64 CopyNewTrades(Con3& con, const DayTable& day, const QList<CopiedColumn>& columns)
{
    const QString where = QStringLiteral("d.IMP_FLAG IS NULL");
    const qint64 rows = con.scalar(day.sql(u"SELECT COUNT(*) FROM {day} d WHERE d.IMP_FLAG IS NULL")).toLongLong();
    if (rows == 0)
        return 0;
    QStringList names;
    QStringList values;
    QVariantList params;
    for (const CopiedColumn& c : columns) {
        names << c.column;
        values << c.expression;
        params += c.params;
    }
    names << QStringLiteral("TRN_SLNO");
    values << con.serialsInStoredOrder(day.name(), QStringLiteral("d"), where, {}, rows);
    con.exec(day.sql(QStringLiteral("INSERT INTO COTRNMAST (") + names.join(QStringLiteral(", "))
                     + QStringLiteral(") SELECT ") + values.join(QStringLiteral(", "))
                     + QStringLiteral(" FROM {day} d WHERE ") + where),
             params);
    return rows;
}

void MarkCopied(Con3& con, const DayTable& day)
{
    con.exec(day.sql(u"UPDATE {day} SET IMP_FLAG = 'Y' WHERE IMP_FLAG IS NULL"));
}

QList<CopiedColumn> sameNamed(const QStringList& columns)
{
    QList<CopiedColumn> out;
    for (const QString& c : columns)
        out.push_back({c, QStringLiteral("d.") + c});
    return out;
}

QString textForColumn(const QHash<QString, ColumnLimits>& columns, const QString& column, const QString& expr)
{
    if (columns.value(column).kind == ColumnLimits::Kind::Number)
        return QStringLiteral("CAST(") + expr + QStringLiteral(" AS NUMERIC)");
    return expr;
}

} // namespace capture
