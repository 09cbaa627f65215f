#pragma once
#include "capture/columnlimits.h"

#include <QHash>
#include <QString>

class Con3;

namespace dailymargin {

// The declared sizes of a table's columns, read once before an import
// writes. SQLite keeps widths and scales without enforcing them, so values
// from files are checked and rounded here: both engines store the same
// values and refuse the same files.
class ColumnFit {
public:
    // Throws DbError when the table does not exist.
    ColumnFit(Con3& con, const QString& table);

    // Why `text` does not fit `column`; empty when it fits.
    QString textMisfit(const QString& column, const QString& text) const;
    // Why `value` does not fit `column` once rounded to its scale; empty when it fits.
    QString numberMisfit(const QString& column, double value) const;
    // `value` as the column keeps it: rounded to its scale, halves away from zero.
    double rounded(const QString& column, double value) const;
    // Characters the column holds; 0 when unbounded.
    int width(const QString& column) const;

private:
    capture::ColumnLimits limits(const QString& column) const;

    QHash<QString, capture::ColumnLimits> m_limits;
};

} // namespace dailymargin
