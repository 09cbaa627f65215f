#include "capture/clientmapping.h"

#include "foundation/con3.h"

namespace capture {
namespace {

QString kindCondition(TradeKind kind)
{
    // The marker is bound; an empty one binds as NULL and matches nothing.
    return kind == TradeKind::Own ? QStringLiteral("d.ORGCLIENTID = ?")
                                  : QStringLiteral("d.ORGCLIENTID IS NOT NULL AND d.ORGCLIENTID <> ?");
}

QString codeOf(TradeKind kind, const QString& alias)
{
    return alias + (kind == TradeKind::Own ? QStringLiteral(".PROCLIENT") : QStringLiteral(".CLIENTID"));
}

// A rule of the chain: rows with no code yet, not copied, of the kind.
LookupUpdate chainRule(const MappingScope& scope, TradeKind kind)
{
    LookupUpdate u;
    u.rows = QStringLiteral("d.CLIENTCODE IS NULL AND d.IMP_FLAG IS NULL AND d.EXCHANGE = '%1' AND %2")
                 .arg(exchangeCode(scope.exchange), kindCondition(kind));
    u.params = {scope.marker};
    return u;
}

QString matchWith(const LookupUpdate& u, const QStringList& keys)
{
    QString m = u.match;
    for (const QString& k : keys)
        m = m.arg(k);
    return m;
}

} // namespace

void applyLookup(Con3& con, const QString& table, Exchange exchange, const LookupUpdate& u)
{
    QStringList keyAliases;
    QStringList keySelect;
    for (int i = 0; i < u.dayKeys.size(); ++i) {
        keyAliases << QStringLiteral("k.K%1").arg(i);
        keySelect << QStringLiteral("%1 AS K%2").arg(u.dayKeys[i]).arg(i);
    }
    // A look-up gives one value: two candidate rows are an error in the
    // master, reported the same way on both engines.
    QSqlQuery twice = con.exec(QStringLiteral("SELECT %1 FROM (SELECT DISTINCT %2 FROM %3 d WHERE %4) k "
                                              "JOIN %5 ON %6 GROUP BY %1 HAVING COUNT(*) > 1 LIMIT 1")
                                   .arg(keyAliases.join(", "), keySelect.join(", "), table, u.rows, u.lookup,
                                        matchWith(u, keyAliases)),
                               u.params);
    if (twice.next()) {
        QStringList what;
        for (int i = 0; i < u.keyNames.size(); ++i)
            what << QStringLiteral("%1 %2").arg(u.keyNames[i], twice.value(i).toString());
        throw DbError(QStringLiteral("%1 has more than one row for the %2 trades of %3; correct it and refresh again")
                          .arg(u.lookup.section(' ', 0, 0), exchangeCode(exchange), what.join(", ")));
    }
    con.exec(QStringLiteral("UPDATE %1 AS d SET CLIENTCODE = NULLIF(%2, '') FROM %3 WHERE %4 AND %5")
                 .arg(table, u.value, u.lookup, u.rows, matchWith(u, u.dayKeys)),
             u.params);
}

QString userIdRowsSql(const QString& alias, Exchange exchange)
{
    return QStringLiteral("%1.EXCHANGE = '%2' AND COALESCE(%1.RECORDTYPE, '') = ''").arg(alias, exchangeCode(exchange));
}

QString nonEmptySql(const QString& expr)
{
    return QStringLiteral("COALESCE(%1, '') <> ''").arg(expr);
}

void fileClientIdsAsCodes(Con3& con, const QString& table)
{
    con.exec(QStringLiteral("UPDATE %1 SET CLIENTCODE = ORGCLIENTID WHERE IMP_FLAG IS NULL").arg(table));
}

void SubIdRule(Con3& con, const MappingScope& scope)
{
    LookupUpdate r = chainRule(scope, TradeKind::Client);
    r.dayKeys = {QStringLiteral("d.USERID"), QStringLiteral("d.ORGCLIENTID")};
    r.keyNames = {QStringLiteral("user id"), QStringLiteral("client id")};
    r.lookup = QStringLiteral("SUBID l");
    r.match = QStringLiteral("l.BRANCHCODE = %1 AND l.CLIENTID = %2 AND l.EXCHANGE = '")
              + exchangeCode(scope.exchange) + QStringLiteral("' AND ") + nonEmptySql(QStringLiteral("l.CODE"));
    r.value = QStringLiteral("l.CODE");
    applyLookup(con, scope.table, scope.exchange, r);
}

namespace {

// A rule taking the code of the kind from a user-id row of COBRANCHFILE that
// `matchTail` (over l, with %1... for `dayKeys`) picks.
void userIdRowRule(Con3& con, const MappingScope& scope, TradeKind kind, const QStringList& dayKeys,
                   const QStringList& keyNames, const QString& matchTail, const QString& extraRows = {})
{
    LookupUpdate r = chainRule(scope, kind);
    if (!extraRows.isEmpty())
        r.rows += QStringLiteral(" AND ") + extraRows;
    r.dayKeys = dayKeys;
    r.keyNames = keyNames;
    r.lookup = QStringLiteral("COBRANCHFILE l");
    r.match = userIdRowsSql("l", scope.exchange) + QStringLiteral(" AND ") + matchTail;
    r.value = codeOf(kind, "l");
    applyLookup(con, scope.table, scope.exchange, r);
}

// Client trades need a user-id row with a client code; own trades take the
// row's PROCLIENT even when it is empty.
QString clientCodeNeeded(TradeKind kind)
{
    return kind == TradeKind::Client ? QStringLiteral(" AND ") + nonEmptySql(QStringLiteral("l.CLIENTID")) : QString();
}

} // namespace

void CtclPartRule(Con3& con, const MappingScope& scope, TradeKind kind, int first, int length)
{
    userIdRowRule(con, scope, kind,
                  {QStringLiteral("d.USERID"), QStringLiteral("substr(d.CTCLID, %1, %2)").arg(first).arg(length)},
                  {QStringLiteral("user id"), QStringLiteral("CTCL id")},
                  QStringLiteral("l.BRANCHCODE = %1 AND l.CTCLID = %2") + clientCodeNeeded(kind));
}

void NoCtclRule(Con3& con, const MappingScope& scope, TradeKind kind)
{
    userIdRowRule(con, scope, kind, {QStringLiteral("d.USERID")}, {QStringLiteral("user id")},
                  QStringLiteral("l.BRANCHCODE = %1 AND COALESCE(l.CTCLID, '') = ''") + clientCodeNeeded(kind));
}

void WholeCtclRule(Con3& con, const MappingScope& scope, TradeKind kind)
{
    // Only trades whose own user id has a code of the kind; the code itself
    // may come from any user id's row with the same CTCL id.
    const QString ownUserIdHasCode =
        nonEmptySql(QStringLiteral("d.CTCLID"))
        + QStringLiteral(" AND EXISTS (SELECT 1 FROM COBRANCHFILE u WHERE %1 AND u.BRANCHCODE = d.USERID AND %2)")
              .arg(userIdRowsSql("u", scope.exchange), nonEmptySql(codeOf(kind, "u")));
    userIdRowRule(con, scope, kind, {QStringLiteral("d.CTCLID")}, {QStringLiteral("CTCL id")},
                  QStringLiteral("l.CTCLID = %1 AND ") + nonEmptySql(codeOf(kind, "l")), ownUserIdHasCode);
}

void UserIdRule(Con3& con, const MappingScope& scope, TradeKind kind)
{
    userIdRowRule(con, scope, kind, {QStringLiteral("d.USERID")}, {QStringLiteral("user id")},
                  QStringLiteral("l.BRANCHCODE = %1 AND ") + nonEmptySql(codeOf(kind, "l")));
}

void OwnDefaultRule(Con3& con, const MappingScope& scope, const QString& proCode)
{
    con.exec(QStringLiteral("UPDATE %1 AS d SET CLIENTCODE = ? WHERE d.CLIENTCODE IS NULL AND d.IMP_FLAG IS NULL "
                            "AND d.EXCHANGE = '%2' AND %3")
                 .arg(scope.table, exchangeCode(scope.exchange), kindCondition(TradeKind::Own)),
             {proCode, scope.marker});
}

void FileClientRule(Con3& con, const MappingScope& scope)
{
    con.exec(QStringLiteral("UPDATE %1 AS d SET CLIENTCODE = d.ORGCLIENTID WHERE d.CLIENTCODE IS NULL "
                            "AND d.IMP_FLAG IS NULL AND %2")
                 .arg(scope.table, kindCondition(TradeKind::Client)),
             {scope.marker});
}

} // namespace capture
