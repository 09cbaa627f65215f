/*
 * Reads which user and client ids an exchange accepts from COBRANCHFILE, and offers that filter as
 * an SQL condition and as a text for comparison. The flags tell a missing list, which lets
 * everyone through, from one that is present.
 */
#include "capture/acceptedids.h"

#include "foundation/con3.h"

#include <QStringList>

namespace capture {

AcceptedIds AcceptedIdLists(Con3& con, Exchange exchange)
{
    AcceptedIds ids;
    ids.exchange = exchange;
    QSqlQuery q = con.exec("SELECT RECORDTYPE, BRANCHCODE FROM COBRANCHFILE WHERE EXCHANGE = ? "
                           "AND RECORDTYPE IN ('A', 'V')",
                           {exchangeCode(exchange)});
    while (q.next()) {
        const bool user = q.value(0).toString() == QLatin1String("A");
        (user ? ids.hasUserIds : ids.hasClientIds) = true;
        // A row with a null code still switches its filter on but adds no id; alone, it shuts
        // everyone out.
        if (!q.value(1).isNull())
            (user ? ids.userIds : ids.clientIds).insert(q.value(1).toString());
    }
    return ids;
}

QString AcceptedIds::sql(const QString& userIdExpr, const QString& clientIdExpr) const
{
    // Exchange codes and record types are the program's own constants.
    const QString list = QStringLiteral(" AND %1 IN (SELECT a.BRANCHCODE FROM COBRANCHFILE a "
                                        "WHERE a.EXCHANGE = '%2' AND a.RECORDTYPE = '%3')");
    // Starts with AND, so it extends an existing condition; empty without lists.
    QString out;
    if (hasUserIds)
        out += list.arg(userIdExpr, exchangeCode(exchange), QStringLiteral("A"));
    if (hasClientIds)
        out += list.arg(clientIdExpr, exchangeCode(exchange), QStringLiteral("V"));
    return out;
}

QByteArray AcceptedIds::fingerprint() const
{
    auto listed = [](bool has, const QSet<QString>& ids) {
        if (!has)
            return QStringLiteral("-");
        // QSet has no fixed order, so equal lists need sorting to give equal texts.
        QStringList sorted(ids.begin(), ids.end());
        sorted.sort();
        // A separator no id holds.
        return sorted.join(QChar(0x1F));
    };
    return (listed(hasUserIds, userIds) + QChar(0x1E) + listed(hasClientIds, clientIds)).toUtf8();
}

} // namespace capture
