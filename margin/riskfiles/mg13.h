#pragma once
#include "margin/riskfiles/paramrow.h"

#include <QString>
#include <optional>

class Con3;

// The exchanges' MG13 client-margin files into FOMARGIN: one row per client
// line, replacing the rows of the file's margin date, exchange and file type.
namespace riskfiles {

enum class Mg13Layout {
    Ncdex,   // dd-mm-yyyy, client, margin, -, initial margin, MTM
    Mcx,     // the old MCX layout, dated DDMONYYYY
    McxNew,  // the new MCX layout: client lines are records of type "30"
};

// A file refused before anything was read into the database, and the box
// that says so.
struct Mg13Refusal {
    QString text;
    QString title;
    bool critical = true;   // otherwise the information icon
};

struct Mg13Result {
    std::optional<Mg13Refusal> refusal;
    qint64 stored = 0;      // rows written
};

// Reads and checks the whole file, then deletes the rows it replaces and
// writes its rows in one transaction. The MCX layouts must carry the working
// date `workDate` (dd-mm-yyyy). A line that cannot be read or stored throws
// DbError naming it; nothing is deleted or stored then.
Mg13Result importMg13(Con3& con, Mg13Layout layout, const QString& path, const QString& workDate,
                      const Progress& progress = {});

} // namespace riskfiles
