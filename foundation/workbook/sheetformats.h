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

struct RawRow {
    int number = 0;     // 1-based sheet row
    QVariantList cells; // by absolute column (0 is column A); NULL where empty
};

struct RawSheet {
    std::vector<RawRow> rows; // rows with at least one cell, in sheet order
};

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
