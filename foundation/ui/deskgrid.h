#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

class QTableWidget;
class QWidget;

// The main window's grids work like spreadsheets: columns and rows are counted
// from 1, row 0 being the heading row. These helpers keep that counting and
// the column kinds (text, whole numbers, two decimals) in one place.
namespace deskgrid {

enum class CellKind { Plain, Text, Whole, TwoDecimals };

QTableWidget* make(QWidget* parent, const QString& objectName, int columns, int rows,
                   const QStringList& headings = {});

void setHeading(QTableWidget* grid, int column, const QString& heading);
// Makes the column at least as wide as its heading.
void widenToHeading(QTableWidget* grid, int column);
QString heading(const QTableWidget* grid, int column);

void setColumnKind(QTableWidget* grid, int column, CellKind kind);
CellKind columnKind(const QTableWidget* grid, int column);

// Widths in characters of the grid's font, the unit the layout tables use.
void setColumnWidthChars(QTableWidget* grid, int column, int characters);

// Writes a value formatted by its column's kind; NULL leaves the cell empty.
void setCell(QTableWidget* grid, int column, int row, const QVariant& value);
QString cell(const QTableWidget* grid, int column, int row);

// Form measures were given in twips (1440 to the inch).
int twipsToPixels(const QWidget* widget, int twips);

} // namespace deskgrid
