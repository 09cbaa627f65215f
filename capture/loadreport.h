#pragma once
#include <QString>

namespace capture {

// What a load did, as its log tells it.
struct LoadReport {
    bool ran = false;       // false: the load could not run (see fatalError)
    QString fatalError;     // the log's error line
    qint64 read = 0;        // lines read
    qint64 loaded = 0;
    qint64 rejected = 0;
    qint64 discarded = 0;   // blank lines and lines whose fields are all empty
    qint64 skipped = 0;     // lines the caller already holds (SkipRule)
    qint64 readEnd = 0;     // byte offset just after the last line read
    qint64 linesEnd = 0;    // number of the last line read, counted from the file's start
    QString firstRejection; // "Record n: Rejected - ..."
    QString dataFile;       // the file the control file names
};

} // namespace capture
