#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A report grid written to an .xlsx workbook.
namespace dailymargin {

// One sheet: the headings in its first row, then the rows. Values: text,
// numbers, dates (shown dd-mm-yyyy); NULL leaves the cell empty. The file
// is written beside the target and put in its place only when complete, so
// a failure leaves any earlier file as it was. Throws DbError naming the
// file.
void exportSheet(const QString& path, const QString& sheetName, const QStringList& headings,
                 const QList<QVariantList>& rows);

} // namespace dailymargin
