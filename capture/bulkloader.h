#pragma once
#include <QString>
#include <QStringList>
#include <QByteArrayView>
#include <QVariant>
#include <functional>

class Con3;

// The desk's own bulk loader. It reads a control file (controlfile.h), loads
// the data file it names into the table it names in one transaction with a
// prepared insert, and writes a log. A line is rejected, as the original
// loader rejected it, when a value is longer than its text column or is not a
// number that fits its numeric column; the other lines still load. The log
// ends with the counts the trade readers take their verdict from; a load that
// cannot run at all writes one "Loader-nnn: Error" line instead.
namespace capture {

struct LoadReport {
    bool ran = false;       // false: the load could not run (see fatalError)
    QString fatalError;     // the log's error line
    qint64 read = 0;        // lines read
    qint64 loaded = 0;
    qint64 rejected = 0;
    qint64 discarded = 0;   // blank lines and lines whose fields are all empty
    qint64 skipped = 0;     // lines the caller already holds (SkipRule)
    QString firstRejection; // "Record n: Rejected - ..."
};

// One converted value of a loaded line; text is UTF-8 and valid only during
// the call it is passed to.
struct LoadedValue {
    enum class Kind : quint8 { Null, Text, Integer, Real } kind = Kind::Null;
    QByteArrayView text;
    qint64 integer = 0;
    double real = 0;

    bool isNull() const { return kind == Kind::Null; }
    QVariant toVariant() const;
};

// Lets the caller leave out lines it has already stored: `alreadyStored` gets
// the values of `columns` (in that order) of every line that passed the
// checks, and true keeps the line out of the table.
struct SkipRule {
    QStringList columns;
    std::function<bool(const LoadedValue* values)> alreadyStored;
};

// Runs the load the control file describes and writes the log (replacing any
// earlier one). Never throws for bad input: every failure is in the report and
// in the log. Throws DbError only when the log itself cannot be written.
LoadReport runBulkLoad(Con3& con, const QString& controlFile, const QString& logFile, const SkipRule& skip = {});

} // namespace capture
