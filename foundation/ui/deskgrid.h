#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

class QTableView;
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
// Makes the column at least as wide as a heading of that text.
void widenToText(QTableView* grid, int column, const QString& text);
QString heading(const QTableWidget* grid, int column);

void setColumnKind(QTableWidget* grid, int column, CellKind kind);
CellKind columnKind(const QTableWidget* grid, int column);

// Widths in characters of the grid's font, the unit the layout tables use;
// a fraction widens by that part of a character.
void setColumnWidthChars(QTableView* grid, int column, double characters);
// A column's width in that unit, to the nearest half character.
double columnWidthChars(const QTableView* grid, int column);

// Writes a value formatted by its column's kind; NULL leaves the cell empty.
void setCell(QTableWidget* grid, int column, int row, const QVariant& value);
QString cell(const QTableWidget* grid, int column, int row);

// Grid start sizes: a grid emptied to `startRows` rows and grown one row
// whenever the row about to be written is its row count ends with this many
// rows after `entries` entries.
inline int rowsAfterFill(int entries, int startRows) { return entries < startRows ? startRows : entries + 1; }

// Makes the grid exactly as tall as its heading and rows, without scroll bars.
void fitRows(QTableWidget* grid);

// Form measures were given in twips (1440 to the inch).
int twipsToPixels(const QWidget* widget, int twips);

} // namespace deskgrid
