/*
 * Turns what a table view shows into a text document and sends it to a printer. The view supplies
 * the font and the hidden columns; texts, headings and alignment come from the model's display and
 * alignment roles, so the paper follows the formatting and row order on screen. print fills a
 * document through fillDocument, the same call a preview can use.
 */
#include "foundation/ui/gridprint.h"

#include <QAbstractItemModel>
#include <QPrinter>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>

namespace gridprint {

namespace {

QString cellText(const QAbstractItemModel* model, int row, int column)
{
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

// Looks at the visible columns only, so a row whose sole text sits in a hidden column is not
// printed.
bool rowHoldsAnything(const QAbstractItemModel* model, int row, const std::vector<int>& columns)
{
    for (int c : columns) {
        if (!cellText(model, row, c).isEmpty())
            return true;
    }
    return false;
}

} // namespace

void fillDocument(QTextDocument& document, const QTableView* grid, const QString& title)
{
    document.clear();
    QFont font = grid->font();
    font.setPointSizeF(8);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);

    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(11);
    cursor.insertText(title, heading);
    cursor.insertBlock();

    const QAbstractItemModel* model = grid->model();
    if (!model)
        return;
    std::vector<int> columns;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!grid->isColumnHidden(c))
            columns.push_back(c);
    }
    // A table needs at least one column, so with all of them hidden the document ends after the
    // title.
    if (columns.empty())
        return;
    std::vector<int> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (rowHoldsAnything(model, r, columns))
            rows.push_back(r);
    }
    QTextTableFormat format;
    // A header row is repeated at the top of each page the table runs on to.
    format.setHeaderRowCount(1);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    QTextTable* table = cursor.insertTable(int(rows.size()) + 1, int(columns.size()), format);

    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // i is the table's column and columns[i] the model's: with column 1 of three hidden, table
        // column 1 takes model column 2.
        table->cellAt(0, int(i)).firstCursorPosition().insertText(
            model->headerData(columns[i], Qt::Horizontal, Qt::DisplayRole).toString(), bold);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const QString text = cellText(model, rows[r], columns[i]);
            if (text.isEmpty())
                continue;
            const int alignment = model->data(model->index(rows[r], columns[i]), Qt::TextAlignmentRole).toInt();
            QTextCursor cell = table->cellAt(int(r) + 1, int(i)).firstCursorPosition();
            QTextBlockFormat align;
            // The role's value also carries a vertical flag, so the right-hand bit is tested by
            // itself; a model that gives no alignment yields 0 and prints left.
            align.setAlignment(alignment & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft);
            cell.setBlockFormat(align);
            cell.insertText(text);
        }
    }
}

void print(const QTableView* grid, const QString& title, QPrinter& printer)
{
    QTextDocument document;
    fillDocument(document, grid, title);
    document.print(&printer);
}

} // namespace gridprint
