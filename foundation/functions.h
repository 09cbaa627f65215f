#pragma once
#include <QDate>
#include <QString>
#include <QVariant>

#include "foundation/dberror.h"

class Con3;

// Small questions every screen asks the database. Each runs one statement on
// the shared connection and writes nothing. Errors reach the caller as DbError.

// Column of a table of the desk's own schema; both names compare upper-cased.
bool ColumnExists(Con3& con, const QString& table, const QString& column);
// Table of the desk's own schema, named exactly (callers pass upper case).
bool TableExists(Con3& con, const QString& table);
// Stored package (the live-rate procedure's group), named exactly.
bool PackageExists(Con3& con, const QString& name);
bool ClientExists(Con3& con, const QString& code);
// The client's name, "" for an unknown code or a NULL name.
QString GetClientName(Con3& con, const QString& code);

// The date a dd-mm-yyyy text denotes; throws DbError for an impossible date.
QDate GetOraDate(const QString& ddmmyyyy);
// The database server's date today.
QDate GetServerDate(Con3& con);
// Decimal rounding, halves away from zero (2.675 -> 2.68, -2.5 -> -3).
double DbRound(double x, int places);
// Integer part, truncated towards zero; throws DbError outside 32 bits.
qint32 DbTrunc(double x);
// 1 January 1980 plus `seconds`, as DDMONYYYY (the contract-name expiry form).
QString SecsToDate(qint64 seconds);
// `fallback` when `value` is NULL, otherwise the value.
QVariant NullToVal(const QVariant& value, const QVariant& fallback);
