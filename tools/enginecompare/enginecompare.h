#pragma once
#include "tools/brokerday/brokerday.h"

#include <QString>
#include <QStringList>

class Con3;

// Both engines must hold the same figures: a generated broker's day put into
// two databases (one SQLite, one PostgreSQL), the refresh cycle run on each
// as the desk runs it, and its tables compared row for row.
namespace enginecompare {

// What the cycle is run with, beyond the generated day.
struct CycleOptions {
    QString expoMarginMode = QStringLiteral("2"); // exposure by symbol and expiry, from COMTMPER
    QString ncdexSpread = QStringLiteral("Y");    // calendar-spread rows
    QString addMarginOnNet = QStringLiteral("N");
};

// Prepares the database when it is new, then fills it with the day and its
// risk parameters. Throws DbError.
void fillDay(Con3& con, const brokerday::BrokerDay& day);

// One refresh cycle of the day's working date, margin pass included, as the
// desk runs it (no trade files or rate workbooks to read). Returns the boxes
// the cycle would have shown ("title: text"). Throws DbError.
QStringList runCycle(Con3& con, const brokerday::BrokerDay& day, const CycleOptions& options = {});

// The tables the cycle builds.
QStringList cycleTables();

// Every row of `table` on each connection, each value as the database holds
// it (a number by its double, so that 0.345 and 0.35 differ), compared as
// sorted lists: the rows only one side holds, at most `maxRows` of each,
// as readable lines; empty when the tables are equal row for row.
QStringList tableDifferences(Con3& a, Con3& b, const QString& table, int maxRows = 10);

// The number of rows of `table`.
qint64 rowCount(Con3& con, const QString& table);

} // namespace enginecompare
