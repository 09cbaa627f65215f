#include "foundation/ui/gridprint.h"

#include <QPrinter>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>

namespace gridprint {

namespace {

bool rowHoldsAnything(const QTableWidget* grid, int row)
{
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem* item = grid->item(row, c);
        if (item && !item->text().isEmpty())
            return true;
    }
    return false;
}

} // namespace

void fillDocument(QTextDocument& document, const QTableWidget* grid, const QString& title)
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

    std::vector<int> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (rowHoldsAnything(grid, r))
            rows.push_back(r);
    }
    const int columns = grid->columnCount();
    if (columns == 0)
        return;
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    QTextTable* table = cursor.insertTable(int(rows.size()) + 1, columns, format);

    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int c = 0; c < columns; ++c) {
        const QTableWidgetItem* h = grid->horizontalHeaderItem(c);
        table->cellAt(0, c).firstCursorPosition().insertText(h ? h->text() : QString(), bold);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (int c = 0; c < columns; ++c) {
            const QTableWidgetItem* item = grid->item(rows[i], c);
            if (!item)
                continue;
            QTextCursor cell = table->cellAt(int(i) + 1, c).firstCursorPosition();
            QTextBlockFormat align;
            align.setAlignment(item->textAlignment() & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft);
            cell.setBlockFormat(align);
            cell.insertText(item->text());
        }
    }
}

void print(const QTableWidget* grid, const QString& title, QPrinter& printer)
{
    QTextDocument document;
    fillDocument(document, grid, title);
    document.print(&printer);
}

} // namespace gridprint
