#pragma once
#include "foundation/gridrows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Con3;

// True when a stored trade (any date, any client, opening positions too)
// expires on a date listed in EXPALERT. Throws DbError.
bool ExpiryAlertRaised(Con3& con);

// The listed dates as dd-mm-yyyy, in the order the database returns them.
QStringList ReadAlertDates(Con3& con);

// The stored trades expiring on a listed date: trade no., client, symbol,
// expiry (dd-mm-yyyy), quantity, price, user id. Each trade once.
GridRows ReadAlertTrades(Con3& con);

// Replaces the list with `dates` (one per entry, repeats kept) in one
// transaction under a lock, so that a desk saving at the same time leaves
// one list or the other. Throws DbError.
void SaveAlertDates(Con3& con, const QList<QDate>& dates);
