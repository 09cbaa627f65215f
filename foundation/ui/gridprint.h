#pragma once
#include <QString>

class QPrinter;
class QTableView;
class QTextDocument;

// A grid on paper: a title, the grid's headings and every row that holds
// anything, as one table. Hidden columns are left out.
namespace gridprint {

// The page as a document, for printing and for a preview.
void fillDocument(QTextDocument& document, const QTableView* grid, const QString& title);

// Prints the grid to a printer already set up (Qt's print dialog, or a
// PDF file).
void print(const QTableView* grid, const QString& title, QPrinter& printer);

} // namespace gridprint
