#pragma once
#include "foundation/columnfit.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <functional>

namespace capture {

// Where a load may go and what it reads. The control file must name
// `expectedTable`; any other table refuses the load, so an edited control
// file can never fill another table.
struct LoadTarget {
    QString expectedTable;
    // Where the rows go: the caller's own copy of the expected table (a
    // temporary table), or the expected table itself when empty.
    QString into;
    // The widths and digits enforced; the expected table's declared ones when empty.
    QHash<QString, ColumnLimits> limits;
    // Byte offset of the data file to start at (the start of a line), and
    // the number of lines before it.
    qint64 from = 0;
    qint64 linesBefore = 0;
    // A last line without its line end is still being written: leave it for a later load.
    bool completeLinesOnly = false;
    // Gets the bytes of every line read, line end included (LineReader).
    std::function<void(QByteArrayView)> consumer;
};

} // namespace capture
