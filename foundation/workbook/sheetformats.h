#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <vector>

// What each file format hands the workbook reader: the sheet names in the
// workbook's own order and one sheet's cells as stored. workbook.cpp turns
// them into tables. Internal to the reader.
namespace workbook::detail {

// One stored cell: its absolute column (0 is column A) and its value.
struct RawCell {
    int column = 0;
    QVariant value;
};

struct RawRow {
    int number = 0;             // 1-based sheet row
    std::vector<RawCell> cells; // the row's non-empty cells, as stored
};

struct RawSheet {
    std::vector<RawRow> rows; // rows with at least one cell, in sheet order
    qint64 cellCount = 0;     // cells in all rows
};

// Adds a cell to the sheet's last row, refusing (WorkbookError naming `path`)
// a column beyond the format's last or more cells than the reader holds.
void addCell(RawSheet& sheet, int column, QVariant&& value, const QString& path);

class SheetSource {
public:
    virtual ~SheetSource() = default;
    // Sheet names in the workbook's own (tab) order.
    virtual QStringList sheetNames() const = 0;
    virtual RawSheet readSheet(int index) const = 0;
};

// Each throws WorkbookError when the file is not of its kind or is damaged.
std::unique_ptr<SheetSource> openXlsx(const QString& path);
std::unique_ptr<SheetSource> openXls(const QString& path);

// Excel's day numbers: 1900 system with its phantom 29 February 1900, or the
// 1904 system. A whole day number is a QDate, with a fraction a QDateTime.
QVariant excelSerialToDate(double serial, bool system1904);

} // namespace workbook::detail
