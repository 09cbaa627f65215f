#pragma once
#include <QList>
#include <QString>
#include <QVariantList>

// Writes .xlsx workbooks for the tests with libxlsxwriter, as a spreadsheet
// program would save them. Values: QString text, double or int numbers,
// QDate and QDateTime date cells, bool, an invalid QVariant for no cell.
// A formula cell is a Formula.
namespace xlsxfixture {

struct Formula {
    QString formula;
    double result;
};

struct SheetData {
    QString name;
    QList<QVariantList> rows;
    int firstRow = 0;    // 0-based sheet row of rows[0]
    int firstColumn = 0; // 0-based sheet column of each row's first value
};

struct Options {
    bool constantMemory = false; // inline strings in place of the shared table
};

// Throws std::runtime_error when the file cannot be written.
void write(const QString& path, const QList<SheetData>& sheets, const Options& options = {});

} // namespace xlsxfixture

Q_DECLARE_METATYPE(xlsxfixture::Formula)
