#pragma once
#include "positions/positionlayout.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Con3;

// The position import screen's work: read a day's position file in one of the
// layouts, check all of it, then replace the opening positions it covers with
// its own in one transaction. A bad line, an unknown contract or an empty file
// leaves the stored positions as they were.
namespace positions {

// How a day-start position step reads where the screen reads otherwise.
// With it the request covers its exchange alone (the back-office layout's
// lines of other exchanges are skipped), the first line's date is compared
// with nothing, the NCDEX lines staged on any date are replaced, contracts
// are looked up only where lots become units (elsewhere a row takes the
// multiplier the master has, none when it lacks the contract), and the
// back-office layout's NCDEX quantities keep their fractions.
struct DayStartReading {
    bool appendOnly = false;      // keep the exchange's opening positions, add beside them
    bool emptyStrikeKept = false; // house layout: an empty strike stays NULL, any other must be a number
    bool asFutures = false;       // house layout: every row a future ("FUTCOM", strike 0, "FF")
};

// What the screen hands over.
struct PositionImportRequest {
    QString exchange = kMcx;  // the exchange box
    PositionLayout layout = PositionLayout::Exchange;
    QDate fileDate;           // the date the file belongs to
    QDate positionDate;       // TRADE_DATE of every row written
    QString filePath;
    bool deleteOnly = false;  // remove what an import would replace, load nothing
    QString ncdexMemberId;    // TMID of the NCDEX exchange layout's rows
    std::optional<DayStartReading> dayStart; // set: a day-start step (fileDate unused)
};

// The reader "&Import" runs for an exchange and layout.
enum class PositionReader { None, McxExchange, NcdexExchange, Dovrel, Marvik };
PositionReader readerFor(const QString& exchange, PositionLayout layout);

// The exchanges whose opening positions the reader replaces.
QStringList scopeOf(const PositionImportRequest& request);

// True when the import would replace what an earlier import of the same date
// wrote (the question asked before anything changes).
bool alreadyImported(Con3& con, const PositionImportRequest& request);

struct PositionImportResult {
    enum class Outcome {
        NothingToDo, // no reader for the exchange and layout
        Refused,     // the file was not taken; nothing changed
        Deleted,     // "Delete Only": the scope was removed
        Imported,
    };
    Outcome outcome = Outcome::NothingToDo;
    QString title;   // the box to show ("Validate", "Message")
    QString message;
    qint64 records = 0; // rows written (NCDEX exchange layout: lines staged)
};

// Runs the import. Refusals come back in the result; any other failure (a
// short line, a field that is no date or number, a file that cannot be read,
// a database error) throws DbError, and nothing is changed. `progress` hears
// the running count while rows are written.
PositionImportResult importPositions(Con3& con, const PositionImportRequest& request,
                                     const std::function<void(qint64)>& progress = {});

struct OpeningPosition;

// A day-start step's positions read elsewhere (the back office's) written in
// place of its exchange's, in one transaction as an import writes a file's.
// Each row is checked against the trade table first and takes its contract's
// multiplier where the master has it. Returns the rows written; throws DbError.
qint64 writeOpeningPositions(Con3& con, const PositionImportRequest& request, QList<OpeningPosition> rows,
                             const std::function<void(qint64)>& progress = {});

} // namespace positions
