#pragma once
#include "capture/loadreport.h"
#include "capture/loadtarget.h"
#include "capture/skiprule.h"

#include <QString>

class Con3;

// The desk's own bulk loader. It reads a control file (controlfile.h), loads
// the data file it names into the table its caller expects with the engine's
// bulk insert, and writes a log. A line is rejected, as the original loader
// rejected it, when a value is longer than its text column or is not a number
// that fits its numeric column; the other lines still load. The log ends with
// the counts the trade readers take their verdict from; a load that cannot run
// at all writes one "Loader-nnn: Error" line instead and loads nothing.
// Inside the caller's transaction the load is part of it; otherwise it runs in
// its own.
namespace capture {

// Never throws for bad input: every failure is in the report and in the log.
// Throws DbError only when the log itself cannot be written.
LoadReport runBulkLoad(Con3& con, const QString& controlFile, const QString& logFile, const LoadTarget& target,
                       const SkipRule& skip = {});

} // namespace capture
