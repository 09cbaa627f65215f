/*
 * Wraps QTableWidget so that callers count columns and rows from 1, while each helper subtracts 1
 * before calling Qt. A column's kind is stored on its heading item, and setCell() reads it there
 * to choose format and alignment, so the kind must be set before the cells are written. Column
 * widths go through a pair of functions that convert between characters and pixels.
 */
#include "foundation/ui/deskgrid.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QTableWidget>
#include <cmath>

namespace deskgrid {
namespace {

// The data slot of a heading item that holds its column's CellKind as an int.
constexpr int KindRole = Qt::UserRole + 1;

// Creates the heading item on first use, so a kind can be stored for a column that has no heading
// yet. The table owns the item.
QTableWidgetItem* headingItem(QTableWidget* grid, int column)
{
    QTableWidgetItem* item = grid->horizontalHeaderItem(column - 1);
    if (!item) {
        item = new QTableWidgetItem(QString());
        grid->setHorizontalHeaderItem(column - 1, item);
    }
    return item;
}

} // namespace

QTableWidget* make(QWidget* parent, const QString& objectName, int columns, int rows,
                   const QStringList& headings)
{
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(objectName);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 1; c <= columns; ++c) {
        // Columns beyond the given headings get an empty one: 3 columns with 2 headings leave the
        // third blank.
        setHeading(grid, c, c <= headings.size() ? headings[c - 1] : QString());
        widenToHeading(grid, c);
    }
    return grid;
}

void widenToHeading(QTableWidget* grid, int column)
{
    widenToText(grid, column, heading(grid, column));
}

void widenToText(QTableView* grid, int column, const QString& text)
{
    // Measures with the header's font, which may differ from the cells'. A 60-pixel text needs 76
    // pixels: a column of 50 grows to that, one of 100 keeps its width.
    const int needed = grid->horizontalHeader()->fontMetrics().horizontalAdvance(text) + 16;
    if (grid->columnWidth(column - 1) < needed)
        grid->setColumnWidth(column - 1, needed);
}

void setHeading(QTableWidget* grid, int column, const QString& text)
{
    headingItem(grid, column)->setText(text);
}

QString heading(const QTableWidget* grid, int column)
{
    const QTableWidgetItem* item = grid->horizontalHeaderItem(column - 1);
    return item ? item->text() : QString();
}

void setColumnKind(QTableWidget* grid, int column, CellKind kind)
{
    // Cells already written keep their old format until setCell() writes them again.
    headingItem(grid, column)->setData(KindRole, static_cast<int>(kind));
}

CellKind columnKind(const QTableWidget* grid, int column)
{
    const QTableWidgetItem* item = grid->horizontalHeaderItem(column - 1);
    if (!item || !item->data(KindRole).isValid())
        return CellKind::Plain;
    return static_cast<CellKind>(item->data(KindRole).toInt());
}

namespace {
constexpr int kCellMargins = 8;
}

void setColumnWidthChars(QTableView* grid, int column, double characters)
{
    // A character is as wide as a digit of the grid's font, plus the cell's margins.
    int pixels = 0;
    // With digits 7 pixels wide, 10.5 characters give 70 + 8 for the whole part and qRound(3.5) =
    // 4 for the rest, so 82 pixels. Zero or a negative width gives 0 pixels, without margins.
    if (characters > 0) {
        const int whole = int(characters);
        pixels = grid->fontMetrics().horizontalAdvance(QString(whole, '0')) + kCellMargins;
        pixels += qRound((characters - whole) * QFontMetricsF(grid->font()).horizontalAdvance(QLatin1Char('0')));
    }
    grid->setColumnWidth(column - 1, pixels);
}

double columnWidthChars(const QTableView* grid, int column)
{
    const int pixels = grid->columnWidth(column - 1);
    // A width no larger than the margins reads as 0, so a column set to 0 characters reads back as
    // 0.
    if (pixels <= kCellMargins)
        return 0;
    const double digit = QFontMetricsF(grid->font()).horizontalAdvance(QLatin1Char('0'));
    // Rounding to halves absorbs the pixel rounding: 82 pixels with 7-pixel digits give 74 / 7 =
    // 10.57, which becomes 10.5 again.
    return std::round((pixels - kCellMargins) / digit * 2) / 2;
}

void setCell(QTableWidget* grid, int column, int row, const QVariant& value)
{
    QString text;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    // A null value skips the formatting and so clears the cell's text and aligns it left.
    // Otherwise 1234.5 becomes "1234.50" in a TwoDecimals column.
    if (!value.isNull()) {
        switch (columnKind(grid, column)) {
        case CellKind::Whole:
            text = QString::number(value.toDouble(), 'f', 0);
            align = Qt::AlignRight | Qt::AlignVCenter;
            break;
        case CellKind::TwoDecimals:
            text = QString::number(value.toDouble(), 'f', 2);
            align = Qt::AlignRight | Qt::AlignVCenter;
            break;
        case CellKind::Text:
        case CellKind::Plain:
            text = value.toString();
            break;
        }
    }
    QTableWidgetItem* item = grid->item(row - 1, column - 1);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row - 1, column - 1, item);
    }
    item->setText(text);
    // Set on every write, because a reused item would otherwise keep the alignment of its previous
    // value.
    item->setTextAlignment(align);
}

QString cell(const QTableWidget* grid, int column, int row)
{
    const QTableWidgetItem* item = grid->item(row - 1, column - 1);
    // This is the formatted text, not the value passed to setCell(); a cell never written reads as
    // empty.
    return item ? item->text() : QString();
}

void fitRows(QTableWidget* grid)
{
    // The frame counts twice, for top and bottom. The height is fixed from the current rows, so
    // this must run again after rows are added, removed or resized.
    int height = 2 * grid->frameWidth();
    if (!grid->horizontalHeader()->isHidden())
        height += grid->horizontalHeader()->sizeHint().height();
    for (int r = 0; r < grid->rowCount(); ++r)
        height += grid->rowHeight(r);
    grid->setFixedHeight(height);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int twipsToPixels(const QWidget* widget, int twips)
{
    // Multiplies before dividing to keep precision, then drops the fraction: at 96 dpi, 100 twips
    // are 9600 / 1440 = 6 pixels.
    return twips * widget->logicalDpiX() / 1440;
}

} // namespace deskgrid
