#pragma once
#include <QString>
#include <QVariantList>
#include <vector>

class Con3;

// Clients cut into runs of codes, so that work on one run never needs a
// client of another: each run can be read on a connection of its own.
namespace clientslices {

// Client codes that cut the clients into `slices` runs of about equal
// length, in the database's own order; none when there are too few.
QVariantList bounds(Con3& con, int slices);

// The condition on `column` of run `i` of the runs that `bounds` cut, its
// values added to `params`: every code, none and the empty one included,
// falls in exactly one run.
QString condition(const QString& column, int i, const QVariantList& bounds, QVariantList& params);

// Every row `sql` gives with `params` on a helper's connection that works
// on one run beside others: decimal values as their exact text, numbers of
// the file as they are. An error met while reading is thrown.
std::vector<QVariantList> readRows(Con3& helper, const QString& sql, const QVariantList& params);

} // namespace clientslices
