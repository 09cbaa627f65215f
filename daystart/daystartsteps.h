#pragma once
#include <QDate>
#include <QString>
#include <functional>

class Con3;

// The day-start run's contract and user-id steps. Each reads and checks its
// whole input first, then writes in one transaction: a failing step leaves
// its tables as they were. Engine code: the caller shows the error and
// holds the refresh.
namespace daystart {

struct StepResult {
    bool ok = false;
    QString error;            // what the shared error box shows when !ok
    bool invalidFile = false; // the user-ID file does not exist: "Invalid File" (title "Validate")
    bool critical = false;    // shown with the critical icon ("Closing Rates not Found")
    qint64 count = 0;
};

// Called with the running count for the row's records label.
using StepCounter = std::function<void(qint64)>;

// The MCX futures (FUTCOM, FUTIDX) of the file expiring today (the server's
// date) or later, and the multiplier and lot of those already held.
StepResult ImportMcxContracts(Con3& con, const QString& FileName, const StepCounter& Counter = {});
// The NCDEX contracts expiring after `today` (the clock), all as 'FF'.
StepResult ImportNcdexContracts(Con3& con, const QString& FileName, const StepCounter& Counter = {},
                                const QDate& today = QDate::currentDate());

// Where the back office's copy of the user-id map is read.
struct BackOfficeSource {
    QString ComLink;
    QString LinkSchema;
    QString iniPath; // empty: the desk's settings file
};

// Replaces COBRANCHFILE by the user-ID file (IDNAME from field 5, the
// own-account code) or, with FromBO, by the back office's map.
StepResult ImportUserIds(Con3& con, const QString& FileName, const StepCounter& Counter, bool FromBO,
                         const BackOfficeSource& source);

} // namespace daystart
