#pragma once
#include "foundation/columnfit.h"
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
// did. A reader that fills a new table in bulk may leave its indexes to the
// end of its transaction: built in one pass, and no one sees the table before.
bool EnsureDayTable(Con3& con, const DayTable& day, const QStringList& keyColumns, bool indexNow = true);
void EnsureKeyIndex(Con3& con, const DayTable& day, const QStringList& keyColumns);
// The bulk readers' key index on a table their run made: unique on the trade
// key as EnsureTradeKeyIndex makes it, so that one index both finds the
// trades held and refuses a second copy of one.
void EnsureUniqueKeyIndex(Con3& con, const DayTable& day);
// The index on IMP_FLAG that the steps picking rows not yet copied use. It
// holds those rows alone, the only ones ever looked up by it: after a run
// there are none, and on a full new table it is built at once.
void EnsureImpFlagIndex(Con3& con, const DayTable& day);
// The unique index on the trade key, the last guard against a trade stored
// twice; made at the end of a run like the flag index, and on a table made
// before it existed; nothing when the key index is that unique index. Empty
// key parts count as equal, as the readers compare them: trade number, order
// number and time for MCX and NCDEX (the MCX alternative layout's trade
// number alone never breaks it), trade and order number for the platform.
void EnsureTradeKeyIndex(Con3& con, const DayTable& day);
// The same key as a condition: the day's row d holds the staged row t's trade.
QString heldTradeKeySql(const QString& stagedOrderNo, const QString& stagedTime);

bool hasUncopiedRows(Con3& con, const DayTable& day);

// Contract names of the day's rows, copied or not, and of the run's new rows
// that the contract master lacks; when there are any, the day's rows not yet
// copied are deleted and a table left empty (or made by this run) is dropped,
// so that the next run reads those trades again.
QStringList CheckMissingContracts(Con3& con, const DayTable& day, const TradeRows& newRows);

// MULTIPLIER := the contract's multiplier on the rows not yet copied in
// `scope`; with `unitsScope`, also TRN_QTY := TRN_QTY x the contract's size
// on those of them that it selects. Rows whose contract is missing keep their
// values, or with `emptyWhenMissing` lose them (both columns empty). Two
// contract-master rows for one contract fail the run.
void applyContractValues(Con3& con, const TradeRows& rows, const Condition& scope,
                         const std::optional<Condition>& unitsScope, bool emptyWhenMissing = false);

// Copies the rows not yet copied into COTRNMAST, each with the next
// SYSDBSEQUENCE value as TRN_SLNO; returns how many.
qint64 CopyNewTrades(Con3& con, const TradeRows& rows, const QList<CopiedColumn>& columns);
// The same for every one of the run's `count` new rows (rowsForNewTrades()).
qint64 CopyNewRows(Con3& con, const TradeRows& newRows, qint64 count, const QList<CopiedColumn>& columns);
void MarkCopied(Con3& con, const DayTable& day);

// Where the bulk readers gather a run's new rows, complete them and copy
// them, each row written once. A day's table the run makes takes them
// directly, stored already marked copied. Otherwise they go into a private
// table of the day table's shape, which first takes over the day's rows an
// earlier run left uncopied (`takenOver` says how many), so that they are
// completed and copied with the new ones.
TradeRows rowsForNewTrades(Con3& con, const DayTable& day, qint64* takenOver);
// The private table alone, for a day's table that exists (the line readers
// complete their rows there: updates of a private table cost the server far
// less than of a shared one).
TradeRows privateRowsForNewTrades(Con3& con, const DayTable& day, qint64* takenOver);
// Leaves the copied new rows in the day's table, marked copied, with the
// table's indexes; with `inRowIdOrder` in the order of the private table's
// ROW_ID (a table the server has updated returns its rows in no set order).
void storeCopiedRows(Con3& con, const DayTable& day, const TradeRows& newRows, bool inRowIdOrder = false);

// Column list helper: columns copied under their own name.
QList<CopiedColumn> sameNamed(const QStringList& columns);
// The same, and IMP_FLAG empty, as a captured trade has it in COTRNMAST.
QList<CopiedColumn> copiedAsCaptured(const QStringList& columns);

// A text expression made fit for `column`: cast to a number for a numeric
// column (PostgreSQL converts no text implicitly), left as it is otherwise.
QString textForColumn(const QHash<QString, ColumnLimits>& columns, const QString& column, const QString& expr);

} // namespace capture
