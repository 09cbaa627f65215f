#pragma once
#include "margin/dailymargin/dailymarginfiles.h"
#include "margin/dailymargin/fileline.h"

#include <QString>

class Con3;

// Loading a daily-margin file into DLYMGN. The whole file is read and
// checked first; then, in one transaction, the exchange's rows are replaced
// by the file's, and for NCDEX the exposure percentages are copied on into
// COMTMPER. A file that fails anywhere changes nothing, and the refresh
// cycle never sees an exchange without its rates.
namespace dailymargin {

struct DailyMarginResult {
    qint64 stored = 0;   // rows written
    qint64 replaced = 0; // repeated lines that took the place of an earlier one
};

// Throws DbError (the workbook reader's WorkbookError for a workbook it
// cannot open) naming the file and the line.
DailyMarginResult importDailyMargins(Con3& con, const QString& path, DailyMarginLayout layout,
                                     const DailyMarginOptions& options, const Progress& progress = {});

// Empties DLYMGN, every exchange's rows.
void deleteAllDailyMargins(Con3& con);

} // namespace dailymargin
