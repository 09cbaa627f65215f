#include "capture/clientmapping.h"

#include "capture/keyedupdate.h"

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

// A rule of the chain: rows with no code yet, not copied, of the kind, take
// the code of the look-up row that matches their keys.
KeyedUpdate chainRule(const MappingScope& scope, TradeKind kind)
{
    KeyedUpdate u;
    u.rows = QStringLiteral("d.CLIENTCODE IS NULL AND {uncopied} AND d.EXCHANGE = '") + scope.rows.exchangeCode()
             + QStringLiteral("' AND ") + kindCondition(kind);
    u.params = {scope.marker};
    u.assignments = {QStringLiteral("CLIENTCODE = NULLIF({V0}, '')")};
    return u;
}

} // namespace

QString userIdRowsSql(const QString& alias, Exchange exchange)
{
    return alias + QStringLiteral(".EXCHANGE = '") + exchangeCode(exchange) + QStringLiteral("' AND COALESCE(") + alias
           + QStringLiteral(".RECORDTYPE, '') = ''");
}

QString nonEmptySql(const QString& expr)
{
    return QStringLiteral("COALESCE(") + expr + QStringLiteral(", '') <> ''");
}

void fileClientIdsAsCodes(Con3& con, const TradeRows& rows)
{
    con.exec(rows.sql(u"UPDATE {day} AS d SET CLIENTCODE = d.ORGCLIENTID WHERE {uncopied}"));
}

void SubIdRule(Con3& con, const MappingScope& scope)
{
    KeyedUpdate r = chainRule(scope, TradeKind::Client);
    r.dayKeys = {QStringLiteral("d.USERID"), QStringLiteral("d.ORGCLIENTID")};
    r.keyNames = {QStringLiteral("user id"), QStringLiteral("client id")};
    r.lookup = QStringLiteral("SUBID l");
    r.match = QStringLiteral("l.BRANCHCODE = {K0} AND l.CLIENTID = {K1} AND l.EXCHANGE = '")
              + scope.rows.exchangeCode() + QStringLiteral("' AND ") + nonEmptySql(QStringLiteral("l.CODE"));
    r.values = {QStringLiteral("l.CODE")};
    applyKeyedUpdate(con, scope.rows, r);
}

namespace {

// A rule taking the code of the kind from a user-id row of COBRANCHFILE that
// `matchTail` (over l, with {K0}... for `dayKeys`) picks.
void userIdRowRule(Con3& con, const MappingScope& scope, TradeKind kind, const QStringList& dayKeys,
                   const QStringList& keyNames, const QString& matchTail)
{
    KeyedUpdate r = chainRule(scope, kind);
    r.dayKeys = dayKeys;
    r.keyNames = keyNames;
    r.lookup = QStringLiteral("COBRANCHFILE l");
    r.match = userIdRowsSql("l", scope.rows.exchange()) + QStringLiteral(" AND ") + matchTail;
    r.values = {codeOf(kind, "l")};
    applyKeyedUpdate(con, scope.rows, r);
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
                  {QStringLiteral("d.USERID"),
                   QStringLiteral("substr(d.CTCLID, ") + QString::number(first) + QStringLiteral(", ")
                       + QString::number(length) + QStringLiteral(")")},
                  {QStringLiteral("user id"), QStringLiteral("CTCL id")},
                  QStringLiteral("l.BRANCHCODE = {K0} AND l.CTCLID = {K1}") + clientCodeNeeded(kind));
}

void NoCtclRule(Con3& con, const MappingScope& scope, TradeKind kind)
{
    userIdRowRule(con, scope, kind, {QStringLiteral("d.USERID")}, {QStringLiteral("user id")},
                  QStringLiteral("l.BRANCHCODE = {K0} AND COALESCE(l.CTCLID, '') = ''") + clientCodeNeeded(kind));
}

void WholeCtclRule(Con3& con, const MappingScope& scope, TradeKind kind)
{
    // Only trades whose own user id has a code of the kind; the code itself
    // may come from any user id's row with the same CTCL id.
    const QString ownUserIdHasCode =
        QStringLiteral("EXISTS (SELECT 1 FROM COBRANCHFILE u WHERE ") + userIdRowsSql("u", scope.rows.exchange())
        + QStringLiteral(" AND u.BRANCHCODE = {K1} AND ") + nonEmptySql(codeOf(kind, "u")) + QStringLiteral(")");
    userIdRowRule(con, scope, kind, {QStringLiteral("d.CTCLID"), QStringLiteral("d.USERID")},
                  {QStringLiteral("CTCL id"), QStringLiteral("user id")},
                  QStringLiteral("COALESCE({K0}, '') <> '' AND l.CTCLID = {K0} AND ") + nonEmptySql(codeOf(kind, "l"))
                      + QStringLiteral(" AND ") + ownUserIdHasCode);
}

void UserIdRule(Con3& con, const MappingScope& scope, TradeKind kind)
{
    userIdRowRule(con, scope, kind, {QStringLiteral("d.USERID")}, {QStringLiteral("user id")},
                  QStringLiteral("l.BRANCHCODE = {K0} AND ") + nonEmptySql(codeOf(kind, "l")));
}

void OwnDefaultRule(Con3& con, const MappingScope& scope, const QString& proCode)
{
    con.exec(scope.rows.sql(QStringLiteral("UPDATE {day} AS d SET CLIENTCODE = ? WHERE d.CLIENTCODE IS NULL "
                                          "AND {uncopied} AND d.EXCHANGE = ? AND ")
                           + kindCondition(TradeKind::Own)),
             {proCode, scope.rows.exchangeCode(), scope.marker});
}

void FileClientRule(Con3& con, const MappingScope& scope)
{
    con.exec(scope.rows.sql(QStringLiteral("UPDATE {day} AS d SET CLIENTCODE = d.ORGCLIENTID WHERE d.CLIENTCODE IS NULL "
                                          "AND {uncopied} AND ")
                           + kindCondition(TradeKind::Client)),
             {scope.marker});
}

} // namespace capture
