#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/con3.h"

// Creating and upgrading the desk's database. Engine code: failures are
// reported to the caller, who shows them.

// Part of the schema run's result: the failing statements' database messages, in order.
struct SchemaRunReport {
    QStringList errors;
};

// The 29 ordered steps of the schema run. Never stops early; each failing statement
// (dictionary queries included) is reported through onError (the screen shows it with
// ShowErrMsg) and collected in the report. A table is created with its seed rows in one
// transaction; onTableCreated runs between the two (tests stop the run there).
SchemaRunReport UpdateSchema(Con3& con, const std::function<void(const QString&)>& onError = {},
                             const std::function<void(const QString& table)>& onTableCreated = {});

// The start-up column additions of the main window (throws DbError on the first failure:
// at start-up that error is fatal).
void StartupColumnUpgrades(Con3& con);

// Brings the indexes of the back-office tables that exist to the ones this
// desk keeps on this engine: makes those missing and drops those it does not
// keep (an older desk's). Safe when two desks run it at once.
void StartupIndexUpgrades(Con3& con);

// Creates, only when missing, every back-office table (and SYSDBSEQUENCE) the desk reads
// but does not own; seeds the rows a new installation needs to start (a PARA row for NCDEX).
void CreateBackOfficeTables(Con3& con);

// Creates the live-rate broadcast tables that are missing, with their token
// indexes, adds CALLPUT and STRIKE to an older table that lacks them and the
// token index to one that has no index at all. Safe when two desks run it at
// once.
void CreateBroadcastTables(Con3& con);

// A new installation: back-office tables, then UpdateSchema, then StartupColumnUpgrades
// (and UpdateSchema once more, which completes what the first run could not and widens
// the columns the start-up added, so that a prepared database stays as it is), and last
// the row that marks the database prepared. Every step is safe to repeat, so a
// preparation stopped halfway is completed by the next one. Throws DbError listing the
// failures when any statement failed (and then writes no mark).
void PrepareDatabase(Con3& con, const std::function<void(const QString& table)>& onTableCreated = {});
// True once a preparation has run to its end.
bool IsDatabasePrepared(Con3& con);
