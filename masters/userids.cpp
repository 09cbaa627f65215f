/*
 * Reads, saves and deletes rows of COBRANCHFILE, whose record types are told apart by RECORDTYPE.
 * Conditions are built as text with ? marks while their values go into a parallel list, so both
 * must grow in the same order. saveUserId takes the lock inside a transaction and hands over to
 * saveMapping or saveOther; a text returned by either is a refusal, and the transaction then ends
 * without a commit. The reading functions run one query each, without the lock.
 */
#include "masters/userids.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"

#include <QSqlQuery>

namespace masters {

namespace {

const QString kTable = QStringLiteral("COBRANCHFILE");

// A mapping row may have NULL or an empty string as its record type; COALESCE makes both count.
// The other codes are written straight into the SQL, which works because they come from
// recordTypeCode and not from typed text.
QString typeCondition(UserIdType type)
{
    return type == UserIdType::Mapping ? QStringLiteral("COALESCE(RECORDTYPE, '') = ''")
                                       : QStringLiteral("RECORDTYPE = '") + recordTypeCode(type) + QLatin1Char('\'');
}

// The key's rows: exchange, trimmed user id, record type.
QString keyCondition(const UserIdKey& key, QVariantList& params)
{
    // Appends to params, so a caller that adds a condition must add its value after these two.
    // Blanks around the user id are ignored on both sides: " U1" finds a stored "U1 ".
    params << key.exchange << key.userId.trimmed();
    return QStringLiteral("EXCHANGE = ? AND TRIM(BRANCHCODE) = ? AND ") + typeCondition(key.type);
}

QString searchColumn(UserIdSearch search)
{
    switch (search) {
    case UserIdSearch::UserId:
        return QStringLiteral("BRANCHCODE");
    case UserIdSearch::ClientId:
        return QStringLiteral("CLIENTID");
    case UserIdSearch::ProClient:
        return QStringLiteral("PROCLIENT");
    case UserIdSearch::Ctcl:
        return QStringLiteral("CTCLID");
    case UserIdSearch::IdName:
        return QStringLiteral("IDNAME");
    }
    return QStringLiteral("BRANCHCODE");
}

std::optional<UserIdRow> firstRow(QSqlQuery& q)
{
    if (!q.next())
        return std::nullopt;
    // Read by position: both SELECTs that end here name user id, client id, pro client, name and
    // CTCL id in this order. NULL comes out as an empty string.
    return UserIdRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString()};
}

// The values a save writes, checked against their columns before anything is.
std::optional<QString> misfit(Con3& con, const QStringList& columns, const QVariantList& values)
{
    return RowFit(changedLimits(con, kTable), columns).problem(values);
}

// Mapping rows of the exchange whose user id is the saved one that share
// their user id and CTCL id with another, as "U1 with CTCL id 7".
QStringList repeatedMappings(Con3& con, const UserIdKey& key)
{
    // NULL and an empty CTCL id fall into one group, so two rows for U1 without one count as
    // repeated. Rows U1/7, U1/7 and U1/8 give one entry, for 7.
    QSqlQuery q = con.exec(QStringLiteral("SELECT BRANCHCODE, COALESCE(CTCLID, '') FROM COBRANCHFILE "
                                          "WHERE EXCHANGE = ? AND TRIM(BRANCHCODE) = ? AND ")
                               + typeCondition(UserIdType::Mapping)
                               + QStringLiteral(" GROUP BY BRANCHCODE, COALESCE(CTCLID, '') HAVING COUNT(*) > 1 "
                                                "ORDER BY 1, 2"),
                           {key.exchange, key.userId.trimmed()});
    QStringList found;
    while (q.next()) {
        const QString ctcl = q.value(1).toString();
        found << q.value(0).toString()
                     + (ctcl.isEmpty() ? QStringLiteral(" without a CTCL id") : QStringLiteral(" with CTCL id ") + ctcl);
    }
    return found;
}

// Updates the matching mapping rows or adds one, then counts the result inside the same
// transaction. The caller must roll back when a text is returned, since the refused write may
// already have been done.
std::optional<QString> saveMapping(Con3& con, const UserIdSave& s)
{
    const QString userId = s.key.userId.trimmed();
    const QString clientId = s.clientId.trimmed();
    const QString proClient = s.proClient.trimmed();
    if (const auto problem = misfit(con, {"BRANCHCODE", "CLIENTID", "PROCLIENT", "IDNAME", "CTCLID"},
                                    {userId, clientId, proClient, s.idName, s.ctclId}))
        return problem;
    QVariantList params;
    QString where = keyCondition(s.key, params);
    if (s.ctclInKey) {
        // An empty box binds as NULL and matches no row: a new row is added.
        where += QStringLiteral(" AND CTCLID = ?");
        params << s.ctclId;
    }
    if (con.exists(QStringLiteral("SELECT 1 FROM COBRANCHFILE WHERE ") + where, params)) {
        // The marks are positional: the SET values come before those of the WHERE clause. Without
        // ctclInKey every mapping row of the user id on the exchange is changed: U1 with CTCL ids
        // 7 and 8 saved as 9 becomes two rows with 9, which the check below refuses.
        con.exec(QStringLiteral("UPDATE COBRANCHFILE SET CLIENTID = ?, PROCLIENT = ?, IDNAME = ?, CTCLID = ? WHERE ")
                     + where,
                 QVariantList{clientId, proClient, s.idName, s.ctclId} + params);
    } else {
        // The NULL record type is what typeCondition reads as a mapping.
        con.exec(QStringLiteral("INSERT INTO COBRANCHFILE (BRANCHCODE, CLIENTID, STATION, PROCLIENT, EXCHANGE, IDNAME, "
                                "CTCLID, RECORDTYPE) VALUES (?, ?, 'N', ?, ?, ?, ?, NULL)"),
                 {userId, clientId, proClient, s.key.exchange, s.idName, s.ctclId});
    }
    const QStringList repeated = repeatedMappings(con, s.key);
    if (repeated.isEmpty())
        return std::nullopt;
    return QStringLiteral("Not saved: on %1 the user id %2 would have more than one row, and a trade could take "
                          "either account code. Give each row its own CTCL id, or delete the extra rows first.")
        .arg(s.key.exchange, repeated.join(QStringLiteral(", ")));
}

// ValidUserId and ValidClientId rows carry just an id, in BRANCHCODE for both; client id and pro
// client are neither checked nor stored for them.
std::optional<QString> saveOther(Con3& con, const UserIdSave& s)
{
    const QString userId = s.key.userId.trimmed();
    const QString clientId = s.clientId.trimmed();
    const QString proClient = s.proClient.trimmed();
    const UserIdType type = s.key.type;
    const bool accepted = type == UserIdType::ValidUserId || type == UserIdType::ValidClientId;
    if (const auto problem = accepted ? misfit(con, {"BRANCHCODE"}, {userId})
                                      : misfit(con, {"BRANCHCODE", "CLIENTID", "PROCLIENT"}, {userId, clientId, proClient}))
        return problem;
    QVariantList params;
    const QString where = keyCondition(s.key, params);
    // An existing row is changed only for the prefix types: ClientPrefix takes both values,
    // MarginPrefix the client id. For the other two a second save changes nothing.
    if (!con.exists(QStringLiteral("SELECT 1 FROM COBRANCHFILE WHERE ") + where, params)) {
        con.exec(QStringLiteral("INSERT INTO COBRANCHFILE (BRANCHCODE, CLIENTID, STATION, PROCLIENT, EXCHANGE, "
                                "RECORDTYPE) VALUES (?, ?, 'N', ?, ?, ?)"),
                 {userId, accepted ? QString() : clientId, accepted ? QString() : proClient, s.key.exchange,
                  recordTypeCode(type)});
    } else if (type == UserIdType::ClientPrefix) {
        con.exec(QStringLiteral("UPDATE COBRANCHFILE SET CLIENTID = ?, PROCLIENT = ? WHERE ") + where,
                 QVariantList{clientId, proClient} + params);
    } else if (type == UserIdType::MarginPrefix) {
        con.exec(QStringLiteral("UPDATE COBRANCHFILE SET CLIENTID = ? WHERE ") + where, QVariantList{clientId} + params);
    }
    return std::nullopt;
}

} // namespace

// These letters are stored in the table and matched by typeCondition, so a changed letter would no
// longer find the rows already saved.
QString recordTypeCode(UserIdType type)
{
    switch (type) {
    case UserIdType::Mapping:
        return QString();
    case UserIdType::ValidUserId:
        return QStringLiteral("A");
    case UserIdType::ClientPrefix:
        return QStringLiteral("P");
    case UserIdType::ValidClientId:
        return QStringLiteral("V");
    case UserIdType::MarginPrefix:
        return QStringLiteral("M");
    }
    return QString();
}

GridRows listUserIds(Con3& con, const QString& exchange, UserIdType type, UserIdSearch search, const QString& text)
{
    QString sql = QStringLiteral("SELECT BRANCHCODE, CLIENTID, PROCLIENT, CTCLID, EXCHANGE, IDNAME, ROW_ID "
                                 "FROM COBRANCHFILE WHERE BRANCHCODE IS NOT NULL AND ")
                  + typeCondition(type);
    QVariantList params;
    if (!text.isEmpty()) {
        // A prefix compared as text: nothing typed acts as a pattern.
        sql += QStringLiteral(" AND SUBSTR(UPPER(%1), 1, %2) = ?").arg(searchColumn(search)).arg(text.size());
        // Its mark stands before the one for EXCHANGE, so it is appended first. Typing ab with
        // ClientId compares SUBSTR(UPPER(CLIENTID), 1, 2) with AB.
        params << text.toUpper();
    }
    sql += QStringLiteral(" AND EXCHANGE = ? ORDER BY ROW_ID");
    params << exchange;
    QSqlQuery q = con.exec(sql, params);
    return readGridRows(q, 7);
}

// The key leaves out the CTCL id, so several mapping rows can match; the one with the lowest
// ROW_ID is returned.
std::optional<UserIdRow> storedUserId(Con3& con, const UserIdKey& key)
{
    QVariantList params;
    const QString where = keyCondition(key, params);
    QSqlQuery q = con.exec(QStringLiteral("SELECT BRANCHCODE, CLIENTID, PROCLIENT, IDNAME, CTCLID FROM COBRANCHFILE "
                                          "WHERE ")
                               + where + QStringLiteral(" ORDER BY ROW_ID"),
                           params);
    return firstRow(q);
}

std::optional<UserIdRow> userIdRowById(Con3& con, qint64 rowId, const QString& exchange)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT BRANCHCODE, CLIENTID, PROCLIENT, IDNAME, CTCLID FROM COBRANCHFILE "
                                          "WHERE ROW_ID = ? AND EXCHANGE = ?"),
                           {rowId, exchange});
    return firstRow(q);
}

std::optional<QString> saveUserId(Con3& con, const UserIdSave& save)
{
    // A blank user id writes nothing and gives the same result as a finished save.
    if (save.key.userId.trimmed().isEmpty())
        return std::nullopt;
    Transaction tx(con);
    // Taken before the row is looked up: two saves at once could otherwise both find none and both
    // insert.
    con.lockExclusive(kUserIdsLock);
    const std::optional<QString> refusal =
        save.key.type == UserIdType::Mapping ? saveMapping(con, save) : saveOther(con, save);
    if (refusal)
        return refusal; // rolled back
    tx.commit();
    return std::nullopt;
}

// Only mappings are narrowed beyond the key, by the boxes that are filled: client id C1 with an
// empty pro client deletes the rows of C1 whatever their pro client. With ctclInKey an empty CTCL
// id matches no row.
qint64 deleteUserIds(Con3& con, const UserIdDelete& del)
{
    QVariantList params;
    QString where = keyCondition(del.key, params);
    if (del.key.type == UserIdType::Mapping) {
        if (!del.clientId.trimmed().isEmpty()) {
            where += QStringLiteral(" AND TRIM(CLIENTID) = ?");
            params << del.clientId.trimmed();
        }
        if (!del.proClient.trimmed().isEmpty()) {
            where += QStringLiteral(" AND TRIM(PROCLIENT) = ?");
            params << del.proClient.trimmed();
        }
        if (del.ctclInKey) {
            where += QStringLiteral(" AND CTCLID = ?");
            params << del.ctclId;
        }
    }
    return con.execCounted(QStringLiteral("DELETE FROM COBRANCHFILE WHERE ") + where, params);
}

// An empty type code means mappings; another is bound as given, so it need not be one of
// recordTypeCode's. The typed filters are upper-cased, the columns are not.
GridRows userIdListRows(Con3& con, const QString& exchange, const QString& typeCode, const QString& userId,
                        const QString& proClient)
{
    QString sql = QStringLiteral("SELECT BRANCHCODE, CLIENTID, RECORDTYPE, PROCLIENT, IDNAME, CTCLID FROM COBRANCHFILE "
                                 "WHERE EXCHANGE = ? AND ");
    QVariantList params{exchange};
    if (typeCode.isEmpty()) {
        sql += typeCondition(UserIdType::Mapping);
    } else {
        sql += QStringLiteral("RECORDTYPE = ?");
        params << typeCode;
    }
    if (!userId.isEmpty()) {
        sql += QStringLiteral(" AND BRANCHCODE = ?");
        params << userId.toUpper();
    }
    if (!proClient.isEmpty()) {
        sql += QStringLiteral(" AND PROCLIENT = ?");
        params << proClient.toUpper();
    }
    sql += QStringLiteral(" ORDER BY ROW_ID");
    QSqlQuery q = con.exec(sql, params);
    return readGridRows(q, 6);
}

} // namespace masters
