#pragma once
#include <QString>

class QPrinter;
class QTableWidget;
class QTextDocument;

// A report grid on paper: a title, the grid's headings and every row that
// holds anything, as one table.
namespace gridprint {

// The page as a document, for printing and for a preview.
void fillDocument(QTextDocument& document, const QTableWidget* grid, const QString& title);

// Prints the grid to a printer already set up (Qt's print dialog, or a
// PDF file).
void print(const QTableWidget* grid, const QString& title, QPrinter& printer);

} // namespace gridprint
