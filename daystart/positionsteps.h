#pragma once
#include "daystart/daystartsteps.h"
#include "positions/positionlayout.h"

#include <QDate>
#include <QString>

class Con3;

// The day-start run's opening-position steps. Each reads and checks its
// whole input (the position file through the position import, or the back
// office's open positions) before it writes, then replaces its exchange's
// opening positions in one transaction: a failing step leaves them as they
// were. Engine code: the caller shows the error and holds the refresh.
namespace daystart {

// A position row of the day-start screen.
struct PositionStepArgs {
    QString FileName;   // not read with FromBO
    positions::PositionLayout Layout = positions::PositionLayout::Exchange;
    bool FromBO = false; // copy the back office's open positions instead of a file
    QString AppendOnly = QStringLiteral("N"); // "N" replaces the exchange's opening positions; else adds
    QString IgnoreCodes; // MCX back-office copy: client codes left out, split at ","
};

// What the desk fixed at start-up.
struct PositionStepDesk {
    QString ComLink;       // the back-office link's name
    QString LinkSchema;    // owner of the back-office tables
    QDate WorkDate;        // the date of back-office rows, and the copy's bounds
    QString NcdexMemberId; // TMID of the NCDEX exchange file's rows
    QString iniPath;       // empty: the desk's settings file
};

// Positions from a file are dated the server's date, those copied from the
// back office the working date.
StepResult ImportMcxPositions(Con3& con, const PositionStepDesk& desk, const PositionStepArgs& args,
                              const StepCounter& Counter = {});
StepResult ImportNcdexPositions(Con3& con, const PositionStepDesk& desk, const PositionStepArgs& args,
                                const StepCounter& Counter = {});
// The platform's positions: a house-layout file, every row a future. It has
// no other layout and no back-office source.
StepResult ImportTavroPositions(Con3& con, const PositionStepDesk& desk, const PositionStepArgs& args,
                                const StepCounter& Counter = {});

// The opening option positions of every exchange priced at the previous
// working day's closing price of their contract, strike and option type; a
// position without such a price keeps its own. Returns the rows revalued;
// throws DbError.
qint64 RevalueOpeningOptions(Con3& con, const QDate& previousWorkDay);

} // namespace daystart
