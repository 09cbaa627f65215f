#pragma once
#include "foundation/sqldialect.h"

#include <QString>
#include <QVariantList>
#include <vector>

class Con3;

// Clients cut into runs of codes, so that work on one run never needs a
// client of another: each run can be read on a connection of its own.
namespace clientslices {

// Client codes that cut the clients into `slices` runs of about equal
// length, in byte order (Con3::bytewiseExpr), as the conditions below
// compare; none when there are too few.
QVariantList bounds(Con3& con, int slices);

// The condition on `column` of run `i` of the runs that `bounds` cut, its
// values added to `params`: every code, none and the empty one included,
// falls in exactly one run.
QString condition(const Con3& con, const QString& column, int i, const QVariantList& bounds, QVariantList& params);

// The same runs, with the clients without a code in a run of their own
// after them (runsApart() in all), so that each of the others is one range
// of an index on `column` ordered byte by byte: the condition of run `i`,
// its values added to `params`, or written in (Con3::textLiteral) for a
// statement that takes no parameters where `params` is null.
int runsApart(const QVariantList& bounds);
QString runApart(const Con3& con, const QString& column, int i, const QVariantList& bounds, QVariantList* params);

// Every row `sql` gives with `params` on a helper's connection that works
// on one run beside others: decimal values as their exact text, numbers of
// the file as they are. An error met while reading is thrown.
std::vector<QVariantList> readRows(Con3& helper, const QString& sql, const QVariantList& params);

// A run's rows as a helper read them: as the engine's text where they came
// as a stream, else as values.
struct RunRows {
    BulkTextRows text;
    std::vector<QVariantList> values;
    // Every row into `out`.
    void writeTo(BulkInserter& out) const;
};

// The rows of `select` (no parameters, `columns` values a row) on a helper:
// as one stream where the engine gives one, else through readRows().
RunRows readRun(Con3& helper, const QString& select, int columns);

} // namespace clientslices
