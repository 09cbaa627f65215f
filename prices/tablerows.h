#pragma once
#include "capture/columnlimits.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class Con3;

// Rows written by the imports are checked against the columns they go into
// while the file is read, so that a value the database would refuse is
// reported with its line before anything is written (on both engines:
// SQLite enforces no widths).
namespace prices {

class RowFit {
public:
    RowFit(Con3& con, const QString& table, const QStringList& columns);
    // What is wrong with the row's values, or nothing.
    std::optional<QString> problem(const QVariantList& row) const;

private:
    QStringList m_columns;
    QList<capture::ColumnLimits> m_limits;
};

} // namespace prices
