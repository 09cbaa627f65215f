#pragma once
#include "capture/exchange.h"

#include <QByteArray>
#include <QSet>
#include <QString>

class Con3;

namespace capture {

// Accepted user ids ("A" rows) and client ids ("V" rows) of COBRANCHFILE for
// one exchange. A trade they leave out never reaches the day's table.
struct AcceptedIds {
    Exchange exchange = Exchange::Mcx;
    bool hasUserIds = false;
    bool hasClientIds = false;
    QSet<QString> userIds;
    QSet<QString> clientIds;

    bool accepts(const QString& userId, const QString& clientId) const
    {
        return (!hasUserIds || userIds.contains(userId)) && (!hasClientIds || clientIds.contains(clientId));
    }
    // SQL condition of the same filters, on a user id and a client id expression.
    QString sql(const QString& userIdExpr, const QString& clientIdExpr) const;
    // The lists in one canonical text: a file read under other lists must be read again whole.
    QByteArray fingerprint() const;
};

AcceptedIds AcceptedIdLists(Con3& con, Exchange exchange);

} // namespace capture
