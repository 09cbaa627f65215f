#pragma once
#include "positions/positionlayout.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class Con3;

// The position import screen's work: read a day's position file in one of the
// layouts, check all of it, then replace the opening positions it covers with
// its own in one transaction. A bad line, an unknown contract or an empty file
// leaves the stored positions as they were.
namespace positions {

// What the screen hands over.
struct PositionImportRequest {
    QString exchange = kMcx;  // the exchange box
    PositionLayout layout = PositionLayout::Exchange;
    QDate fileDate;           // the date the file belongs to
    QDate positionDate;       // TRADE_DATE of every row written
    QString filePath;
    bool deleteOnly = false;  // remove what an import would replace, load nothing
    QString ncdexMemberId;    // TMID of the NCDEX exchange layout's rows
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

} // namespace positions
