/*
 * Lists, saves and deletes the SUBID rows that map an exchange's user id and client id to a code.
 * Saving trims the values, checks their widths and then, under a lock, updates the stored row or
 * inserts a new one. Deleting takes its values exactly as given, so they should come from a listed
 * row rather than from typed text.
 */
#include "masters/subids.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "masters/userids.h"

#include <QSqlQuery>

namespace masters {

GridRows listSubIds(Con3& con, const std::optional<QString>& exchange)
{
    QSqlQuery q = exchange ? con.exec(QStringLiteral("SELECT BRANCHCODE, CLIENTID, CODE FROM SUBID WHERE EXCHANGE = ?"),
                                      {*exchange})
                           : con.exec(QStringLiteral("SELECT BRANCHCODE, CLIENTID, CODE FROM SUBID"));
    return readGridRows(q, 3);
}

SubIdSaved saveSubId(Con3& con, const SubIdSave& s)
{
    const QString userId = s.userId.trimmed();
    const QString clientId = s.clientId.trimmed();
    const QString code = s.code.trimmed();
    // The exchange is tested as it stands, while the other three are tested after trimming, so
    // blanks alone count as empty.
    if (s.exchange.isEmpty() || userId.isEmpty() || clientId.isEmpty() || code.isEmpty())
        return SubIdSaved::Nothing;
    const QStringList columns{"EXCHANGE", "BRANCHCODE", "CLIENTID", "CODE"};
    const QVariantList values{s.exchange, userId, clientId, code};
    if (const auto problem = RowFit(changedLimits(con, QStringLiteral("SUBID")), columns).problem(values))
        throw DbError(*problem);
    Transaction tx(con);
    // One row per pair: the trade readers take one code for it.
    con.lockExclusive(kUserIdsLock);
    // Trimming the stored user id lets "12" find a row kept as "12 ", which is then updated
    // instead of getting a twin.
    const QString where = QStringLiteral("TRIM(BRANCHCODE) = ? AND CLIENTID = ? AND EXCHANGE = ?");
    const QVariantList key{userId, clientId, s.exchange};
    // The lookup and the write share one condition. Its three key values follow its placeholders
    // in order, and the UPDATE puts the new code in front of them for SET.
    if (con.exists(QStringLiteral("SELECT 1 FROM SUBID WHERE ") + where, key))
        con.exec(QStringLiteral("UPDATE SUBID SET CODE = ? WHERE ") + where, QVariantList{code} + key);
    else
        con.exec(QStringLiteral("INSERT INTO SUBID (BRANCHCODE, CLIENTID, EXCHANGE, CODE) VALUES (?, ?, ?, ?)"),
                 {userId, clientId, s.exchange, code});
    tx.commit();
    return SubIdSaved::Written;
}

qint64 deleteSubIds(Con3& con, const SubIdSave& v)
{
    return con.execCounted(
        QStringLiteral("DELETE FROM SUBID WHERE EXCHANGE = ? AND CLIENTID = ? AND CODE = ? AND BRANCHCODE = ?"),
        {v.exchange, v.clientId, v.code, v.userId});
}

} // namespace masters
