#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class Con3;

namespace margin {

// Inserts `rowCount` rows into `table` with multi-row VALUES statements, inside
// the caller's transaction; `fill(row, values)` appends one row's values in
// the order of `columns`. Both engines run it as it stands; it stands in for
// the connection's own bulk insert.
void insertRows(Con3& con, const QString& table, const QStringList& columns, qint64 rowCount,
                const std::function<void(qint64 row, QVariantList& values)>& fill);

} // namespace margin
