#include "capture/daytable.h"

#include "capture/keyedupdate.h"
#include "foundation/con3.h"

#include <QRegularExpression>

namespace capture {

QString exchangeCode(Exchange exchange)
{
    switch (exchange) {
    case Exchange::Mcx: return QStringLiteral("MCX");
    case Exchange::Ncdex: return QStringLiteral("NCDEX");
    case Exchange::Tavro: return QStringLiteral("TAVRO");
    }
    return {};
}

namespace {

// Exchange codes are the program's own constants, never input, so they may
// stand in the statement text.
QString quotedCode(Exchange exchange)
{
    return QStringLiteral("'%1'").arg(exchangeCode(exchange));
}

QVariantList paramsOf(const std::optional<Condition>& c)
{
    return c ? c->params : QVariantList{};
}

} // namespace

QString DayTableName(Exchange exchange, const QDate& workDate)
{
    if (!workDate.isValid())
        throw DbError(QStringLiteral("The working date is not set"));
    const QString name = exchangeCode(exchange) + workDate.toString(QStringLiteral("ddMMyyyy"));
    static const QRegularExpression pattern(QStringLiteral("^(MCX|NCDEX|TAVRO)[0-9]{8}$"));
    if (!pattern.match(name).hasMatch())
        throw DbError(QStringLiteral("Invalid day's table name %1").arg(name));
    return name;
}

void EnsureDayTable(Con3& con, const QString& table, const QStringList& keyColumns)
{
    if (con.tableExists(table))
        return;
    con.createEmptyCopy(QStringLiteral("COTRNMAST"), table);
    con.exec(QStringLiteral("CREATE INDEX %1_IDX ON %1 (%2)")
                 .arg(Con3::checkedIdentifier(table), keyColumns.join(QStringLiteral(", "))));
}

void EnsureImpFlagIndex(Con3& con, const QString& table)
{
    con.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_IDX1 ON %1 (IMP_FLAG)").arg(Con3::checkedIdentifier(table)));
}

AcceptedIds AcceptedIdLists(Con3& con, Exchange exchange)
{
    AcceptedIds ids;
    QSqlQuery q = con.exec("SELECT RECORDTYPE, BRANCHCODE FROM COBRANCHFILE WHERE EXCHANGE = ? "
                           "AND RECORDTYPE IN ('A', 'V')",
                           {exchangeCode(exchange)});
    while (q.next()) {
        const bool user = q.value(0).toString() == QLatin1String("A");
        (user ? ids.hasUserIds : ids.hasClientIds) = true;
        if (!q.value(1).isNull())
            (user ? ids.userIds : ids.clientIds).insert(q.value(1).toString());
    }
    return ids;
}

QString acceptedIdsSql(const AcceptedIds& ids, Exchange exchange, const QString& userIdExpr,
                       const QString& clientIdExpr)
{
    QString sql;
    const QString list = QStringLiteral(" AND %1 IN (SELECT a.BRANCHCODE FROM COBRANCHFILE a "
                                        "WHERE a.EXCHANGE = %2 AND a.RECORDTYPE = '%3')");
    if (ids.hasUserIds)
        sql += list.arg(userIdExpr, quotedCode(exchange), QStringLiteral("A"));
    if (ids.hasClientIds)
        sql += list.arg(clientIdExpr, quotedCode(exchange), QStringLiteral("V"));
    return sql;
}

QStringList CheckMissingContracts(Con3& con, Exchange exchange, const QString& table)
{
    // Distinct names first: the day's table is large, its contracts few.
    QSqlQuery q = con.exec(QStringLiteral("SELECT x.SECURITYNAME FROM (SELECT DISTINCT SECURITYNAME FROM %1) x "
                                          "WHERE NOT EXISTS (SELECT 1 FROM COCONTRACTS c WHERE "
                                          "c.CONTNAME = x.SECURITYNAME AND c.EXCHANGE = %2) ORDER BY 1")
                               .arg(table, quotedCode(exchange)));
    QStringList missing;
    while (q.next())
        missing << q.value(0).toString();
    q.finish();
    if (missing.isEmpty())
        return missing;
    con.exec(QStringLiteral("DELETE FROM %1 WHERE IMP_FLAG IS NULL").arg(table));
    if (!con.exists(QStringLiteral("SELECT 1 FROM %1").arg(table)))
        con.dropTable(table);
    return missing;
}

void applyContractValues(Con3& con, Exchange exchange, const QString& table, const Condition& scope,
                         const std::optional<Condition>& unitsScope)
{
    KeyedUpdate u;
    u.rows = QStringLiteral("d.IMP_FLAG IS NULL AND (%1)").arg(scope.sql);
    u.params = scope.params;
    u.dayKeys = {QStringLiteral("d.SECURITYNAME")};
    u.keyNames = {QStringLiteral("contract")};
    u.lookup = QStringLiteral("COCONTRACTS l");
    u.match = QStringLiteral("l.EXCHANGE = %1 AND l.CONTNAME = %2").arg(quotedCode(exchange), QStringLiteral("%1"));
    u.values = {QStringLiteral("l.COMULTIPLIER"), QStringLiteral("l.MKTLOT")};
    u.valueTypes = {QStringLiteral("NUMERIC"), QStringLiteral("NUMERIC")};
    u.assignments = {QStringLiteral("MULTIPLIER = {V0}")};
    if (unitsScope) {
        u.assignments << QStringLiteral("TRN_QTY = CASE WHEN %1 THEN d.TRN_QTY * {V1} ELSE d.TRN_QTY END").arg(unitsScope->sql);
        u.assignmentParams = unitsScope->params;
    }
    applyKeyedUpdate(con, table, exchange, u);
}

Condition awaitingContract(Exchange exchange, const QDate& workDate)
{
    return {QStringLiteral("COALESCE(d.TRADE_DATE = ?, 1 = 0) AND NOT COALESCE(d.SECURITYNAME IN (SELECT c.CONTNAME FROM "
                           "COCONTRACTS c WHERE c.EXCHANGE = %1 AND c.CONTNAME IS NOT NULL), 1 = 0)")
                .arg(quotedCode(exchange)),
            {workDate}};
}

QStringList awaitingContractNames(Con3& con, Exchange exchange, const QString& table, const QDate& workDate)
{
    const Condition waiting = awaitingContract(exchange, workDate);
    QSqlQuery q = con.exec(QStringLiteral("SELECT DISTINCT d.SECURITYNAME FROM %1 d WHERE d.IMP_FLAG IS NULL "
                                          "AND %2 ORDER BY 1")
                               .arg(table, waiting.sql),
                           waiting.params);
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

qint64 CopyNewTrades(Con3& con, const QString& table, const QList<CopiedColumn>& columns,
                     const std::optional<Condition>& except)
{
    const QString where = QStringLiteral("d.IMP_FLAG IS NULL") + (except ? QStringLiteral(" AND NOT (%1)").arg(except->sql) : QString());
    const qint64 rows = con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 d WHERE %2").arg(table, where),
                                   paramsOf(except))
                            .toLongLong();
    if (rows == 0)
        return 0;
    QStringList names;
    QStringList values;
    for (const CopiedColumn& c : columns) {
        names << c.column;
        values << c.expression;
    }
    names << QStringLiteral("TRN_SLNO");
    values << con.serialsInStoredOrder(table, QStringLiteral("d"), where, paramsOf(except), rows);
    con.exec(QStringLiteral("INSERT INTO COTRNMAST (%1) SELECT %2 FROM %3 d WHERE %4")
                 .arg(names.join(", "), values.join(", "), table, where),
             paramsOf(except));
    return rows;
}

void MarkCopied(Con3& con, const QString& table, const std::optional<Condition>& except)
{
    con.exec(QStringLiteral("UPDATE %1 AS d SET IMP_FLAG = 'Y' WHERE d.IMP_FLAG IS NULL%2")
                 .arg(table, except ? QStringLiteral(" AND NOT (%1)").arg(except->sql) : QString()),
             paramsOf(except));
}

QList<CopiedColumn> sameNamed(const QStringList& columns)
{
    QList<CopiedColumn> out;
    for (const QString& c : columns)
        out.push_back({c, QStringLiteral("d.") + c});
    return out;
}

QString dateParameter(const Con3& con)
{
    return con.dateParameter();
}

QString textForColumn(const QHash<QString, ColumnType>& types, const QString& column, const QString& expr)
{
    if (types.value(column).kind == ColumnType::Kind::Number)
        return QStringLiteral("CAST(%1 AS NUMERIC)").arg(expr);
    return expr;
}

} // namespace capture
