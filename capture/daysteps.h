#pragma once
#include "capture/columnlimits.h"
#include "capture/condition.h"
#include "capture/copiedcolumn.h"
#include "capture/daytable.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>

class Con3;

// The steps every trade reader runs on its day's table. A day's table is an
// empty copy of COTRNMAST holding every trade read for the exchange and day;
// IMP_FLAG is empty until the row is copied into COTRNMAST and "Y" afterwards.
// A reader runs its steps in one transaction holding lockDay(), so that two
// desks on one database never store a trade twice.
namespace capture {

// Holds the day's capture lock to the end of the current transaction; a second
// desk capturing the same exchange and day waits for it.
void lockDay(Con3& con, const DayTable& day);

// Creates the day's table with its key index when it is missing; true when it
// did. A reader that fills a new table in bulk may leave the key index to
// EnsureKeyIndex at the end of its transaction: built in one pass, and no one
// sees the table before.
bool EnsureDayTable(Con3& con, const DayTable& day, const QStringList& keyColumns, bool indexNow = true);
void EnsureKeyIndex(Con3& con, const DayTable& day, const QStringList& keyColumns);
// The index on IMP_FLAG that the steps picking rows not yet copied use. The
// readers make it at the end of their run: on a new table it is then built
// in one pass instead of being kept up row by row while every row changes.
void EnsureImpFlagIndex(Con3& con, const DayTable& day);
// The unique index on the trade key, the last guard against a trade stored
// twice; made at the end of a run like the flag index, and on a table made
// before it existed. Empty key parts count as equal, as the readers compare
// them: trade number, order number and time for MCX and NCDEX (the MCX
// alternative layout's trade number alone never breaks it), trade and order
// number for the platform.
void EnsureTradeKeyIndex(Con3& con, const DayTable& day);
// The same key as a condition: the day's row d holds the staged row t's trade.
QString heldTradeKeySql(const QString& stagedOrderNo, const QString& stagedTime);

bool hasUncopiedRows(Con3& con, const DayTable& day);

// Contract names of the day's rows, copied or not, that the contract master
// lacks; when there are any, the rows not yet copied are deleted and a table
// left empty is dropped, so that the next run reads those trades again.
QStringList CheckMissingContracts(Con3& con, const DayTable& day);

// MULTIPLIER := the contract's multiplier on the rows not yet copied in
// `scope`; with `unitsScope`, also TRN_QTY := TRN_QTY x the contract's size
// on those of them that it selects. Rows whose contract is missing keep their
// values, or with `emptyWhenMissing` lose them (both columns empty). Two
// contract-master rows for one contract fail the run.
void applyContractValues(Con3& con, const DayTable& day, const Condition& scope,
                         const std::optional<Condition>& unitsScope, bool emptyWhenMissing = false);

// Copies the rows not yet copied into COTRNMAST, each with the next
// SYSDBSEQUENCE value as TRN_SLNO; returns how many.
qint64 CopyNewTrades(Con3& con, const DayTable& day, const QList<CopiedColumn>& columns);
void MarkCopied(Con3& con, const DayTable& day);

// Column list helper: columns copied under their own name.
QList<CopiedColumn> sameNamed(const QStringList& columns);

// A text expression made fit for `column`: cast to a number for a numeric
// column (PostgreSQL converts no text implicitly), left as it is otherwise.
QString textForColumn(const QHash<QString, ColumnLimits>& columns, const QString& column, const QString& expr);

} // namespace capture
