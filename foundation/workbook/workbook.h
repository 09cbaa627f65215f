#pragma once
#include "foundation/dberror.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

// Workbooks read as tables: the desk's one reader of spreadsheet files, for
// every import that takes rates, margins or ids from a workbook. Reads
// Excel 97-2003 files (.xls) and Office Open XML files (.xlsx), told apart by
// their content, not their name. Engine code: no widgets, no spreadsheet
// program.
//
// A sheet reads as a table: its first used row names the columns and is not
// data, columns are addressed by position (0 is the first used column), rows
// come in sheet order. Cells arrive as
//   - NULL for an empty cell (also an error cell such as #N/A),
//   - double for a number, bool for TRUE/FALSE,
//   - QDate for a cell formatted as a date, QDateTime when it also holds a
//     time of day (a time alone is a time on 30-12-1899),
//   - QString for text;
// except that a column whose cells are not all of one of those kinds is read
// as text throughout ("mixed columns read as text"): numbers in the shortest
// form that keeps their value, dates as yyyy-MM-dd (yyyy-MM-dd hh:mm:ss with
// a time), TRUE/FALSE. Formula cells give the value saved with the file. Rows
// without any value are left out.
namespace workbook {

// The file is missing, cannot be opened, or is not a workbook this reader
// knows (a damaged file, a file still being written, a protected workbook).
// The message names the path.
class WorkbookError : public DbError {
public:
    using DbError::DbError;
};

// What a workbook can make the desk hold, a hundred times what the rate,
// margin and id workbooks need: columns to XFD and rows to 1,048,576 as
// spreadsheet programs write them, a part of an .xlsx package inflated to at
// most kMaxPartBytes, and at most kMaxCells cells in a sheet, counted from its
// first used column to each row's last value. Beyond these the workbook is
// refused with a WorkbookError.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
constexpr qint64 kMaxPartBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxCells = 2000000;

struct Row {
    int number = 0;     // the sheet's own row number, 1 for its first row
    QVariantList cells; // one value per column of the sheet, up to the row's last value
};

struct Sheet {
    QString name;
    QStringList headings;  // the first used row, as text
    int columns = 0;       // columns from the first used column to the last
    std::vector<Row> rows; // the data rows

    // The value at a data row and a column; NULL outside the sheet and past
    // the row's last value.
    QVariant cell(std::size_t row, int column) const;
};

// The workbook's sheets in the order a database provider lists a workbook's
// tables: by the listed name ("Rates$", or "'Live Rates$'" for a name that
// is not a plain word), compared without regard to case. Not the tab order.
QStringList listSheets(const QString& path);

// The sheet listed first (above), read whole. Throws WorkbookError for a
// workbook that cannot be read or holds no sheet.
Sheet readFirstSheet(const QString& path);

// The sheet of that name, read whole. Throws WorkbookError.
Sheet readSheet(const QString& path, const QString& name);

// True for NULL and for text with nothing in it.
bool isEmpty(const QVariant& value);

} // namespace workbook
