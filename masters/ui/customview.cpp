/*
 * Edits the list of client grid columns and changes the widths of that grid. The two parts store
 * at different times: edits in the table wait for Save, while each press of a width button is
 * written at once. A double-click on a table row picks the column that the column buttons act on.
 * All writes go through write(), and the width members, boxes and live client grid change only
 * after it succeeds. The live grid is optional, so each use tests the pointer.
 */
#include "masters/ui/customview.h"

#include "foundation/con3.h"
#include "foundation/context/ui/deskcontext.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "masters/customview.h"
#include "masters/ui/formparts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

using masters::ui::formButton;

namespace {

const QString kRetry = QStringLiteral("Please try again once the refresh has finished.");
// What FIELDWIDTH NUMBER(3) and GRID1_WIDTH NUMBER(5) hold, alike on both engines.
constexpr double kMostColumnWidth = 999;
constexpr int kMostGridWidth = 99999;

QLineEdit* lockedBox(const char* name, QWidget* parent)
{
    auto* box = masters::ui::named(new QLineEdit(parent), name);
    box->setReadOnly(true);
    box->setMaximumWidth(box->fontMetrics().averageCharWidth() * 22);
    return box;
}

// Whole widths show no decimals and others show one: 12 gives "12" and 12.5 gives "12.5". Only the
// text is rounded; m_columnWidth keeps the full value for the next step.
QString widthText(double width)
{
    return QString::number(width, 'f', width == int(width) ? 0 : 1);
}

} // namespace

Custom_View::Custom_View(DeskContext& desk, QWidget* parent)
    : QDialog(parent), m_desk(desk)
{
    setObjectName(QStringLiteral("Custom_View"));
    setWindowTitle(QStringLiteral("Customize View"));

    Grid1 = masters::ui::named(new QTableWidget(kRows, 4, this), "Grid1");
    Grid1->setHorizontalHeaderLabels({QStringLiteral("Index"), QStringLiteral("Field Name"),
                                      QStringLiteral("Heading"), QStringLiteral("Show (Y/N)")});
    Grid1->horizontalHeader()->setStretchLastSection(true);
    // Double-click is not among the edit triggers because it picks the column for the width
    // buttons. A cell is edited by typing, by the edit key or by a click on a cell already
    // selected.
    Grid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                           QAbstractItemView::SelectedClicked);
    Grid1->setMinimumWidth(Grid1->fontMetrics().averageCharWidth() * 70);

    Text1 = lockedBox("Text1", this);
    Text3 = lockedBox("Text3", this);
    Text2 = lockedBox("Text2", this);
    Text4 = lockedBox("Text4", this);
    Command1 = formButton(QStringLiteral("Command1"), QStringLiteral("+"), QStringLiteral("Widen the column"), this);
    Command2 = formButton(QStringLiteral("Command2"), QStringLiteral("-"), QStringLiteral("Narrow the column"), this);
    Command6 = formButton(QStringLiteral("Command6"), QStringLiteral("+"), QStringLiteral("Widen the grid"), this);
    Command5 = formButton(QStringLiteral("Command5"), QStringLiteral("-"), QStringLiteral("Narrow the grid"), this);
    Command3 = formButton(QStringLiteral("Command3"), QStringLiteral("Save"), QStringLiteral("Save the list"), this);
    Command4 = formButton(QStringLiteral("Command4"), QStringLiteral("Exit(Esc)"), QStringLiteral("Close"), this);
    // The column buttons need the index in Text1 and the name in Text3, which are empty until
    // Grid1_DblClick fills them. The grid buttons need no selection and stay enabled.
    Command1->setEnabled(false);
    Command2->setEnabled(false);

    auto* widths = new QGridLayout;
    widths->addWidget(new QLabel(QStringLiteral("Column Index"), this), 0, 0);
    widths->addWidget(Text1, 0, 1);
    widths->addWidget(new QLabel(QStringLiteral("Column Name"), this), 1, 0);
    widths->addWidget(Text3, 1, 1);
    widths->addWidget(new QLabel(QStringLiteral("Column Width"), this), 2, 0);
    widths->addWidget(Text2, 2, 1);
    widths->addWidget(Command1, 2, 2);
    widths->addWidget(Command2, 2, 3);
    widths->addWidget(new QLabel(QStringLiteral("Grid Width"), this), 3, 0);
    widths->addWidget(Text4, 3, 1);
    widths->addWidget(Command6, 3, 2);
    widths->addWidget(Command5, 3, 3);
    widths->setRowStretch(4, 1);

    auto* body = new QHBoxLayout;
    body->addWidget(Grid1, 1);
    body->addLayout(widths);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttonRow({Command3, Command4}));
    resize(900, 560);

    loadList();
    // Without a live client grid m_gridWidth keeps its initial value, and the steps start from
    // there.
    if (ClientGridWidths* grid = m_desk.clientGridWidths())
        m_gridWidth = grid->gridWidth();
    Text4->setText(QString::number(m_gridWidth));

    // The table counts rows from 0 and Grid1_DblClick from 1: the first row arrives as 1 and is
    // read back as item row 0.
    connect(Grid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { Grid1_DblClick(row + 1); });
    connect(Command1, &QPushButton::clicked, this, &Custom_View::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Custom_View::Command2_Click);
    connect(Command6, &QPushButton::clicked, this, &Custom_View::Command6_Click);
    connect(Command5, &QPushButton::clicked, this, &Custom_View::Command5_Click);
    connect(Command3, &QPushButton::clicked, this, &Custom_View::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Custom_View::Command4_Click);
}

// Shows at most kRows rows. With fewer stored, the remaining table rows have no items at all,
// which is why the code that reads cells checks for a null item.
void Custom_View::loadList()
{
    const auto rows = masters::ReadCustomView(m_desk.connection());
    Grid1->clearContents();
    for (int r = 0; r < kRows && r < int(rows.size()); ++r) {
        const masters::CustomViewRow& row = rows[size_t(r)];
        // The order matches the table headings, and Command3_Click reads the cells back in the
        // same order, so the three must change together. The table takes ownership of the items.
        const QString cells[] = {row.index, row.name, row.heading, row.shown};
        for (int c = 0; c < 4; ++c)
            Grid1->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

void Custom_View::Grid1_DblClick(int row)
{
    auto cell = [this, row](int column) {
        const QTableWidgetItem* item = Grid1->item(row - 1, column);
        return item ? item->text().trimmed() : QString();
    };
    bool isIndex = false;
    // Empty text and text that is no number both fail the conversion, and a negative index is
    // refused too. The column picked before then stays selected.
    const int index = cell(0).toInt(&isIndex);
    if (!isIndex || index < 0)
        return; // an empty row is no column of the grid
    Text1->setText(QString::number(index));
    Text3->setText(cell(1).toUpper());
    ClientGridWidths* grid = m_desk.clientGridWidths();
    // List indexes start one below the grid's column numbers: index 3 is grid column 4.
    // changeColumnWidth adds the same 1. Without a live grid the width counts from 0.
    m_columnWidth = grid ? grid->columnWidth(index + 1) : 0;
    Text2->setText(widthText(m_columnWidth));
    Command1->setEnabled(true);
    Command2->setEnabled(true);
}

// Runs `work` on the desk's connection with the refresh held until this function returns. The
// result is false when the hold is refused or a DbError was shown to the user; callers must then
// leave their own state as it was.
bool Custom_View::write(const std::function<void(Con3&)>& work)
{
    const auto hold = holdRefreshForWrite(this, m_desk.refreshForWrites(), kRetry);
    if (!hold)
        return false;
    try {
        work(m_desk.connection());
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return false;
    }
    return true;
}

void Custom_View::changeColumnWidth(double step)
{
    // Limited before it is stored, so the column never gets a value outside 0 to 999: narrowing
    // from 0 gives 0 again, which is still written.
    const double width = std::clamp(m_columnWidth + step, 0.0, kMostColumnWidth);
    if (!write([&](Con3& con) { masters::StoreFieldWidth(con, Text3->text(), width); }))
        return;
    // The database comes first. After a failed write the member, the box and the live grid all
    // keep the old width, and the next step starts from what is really stored.
    m_columnWidth = width;
    Text2->setText(widthText(width));
    if (ClientGridWidths* grid = m_desk.clientGridWidths())
        grid->setColumnWidth(Text1->text().toInt() + 1, width);
}

// Same order as for a column, in whole numbers from 0 to 99999 and for the grid as a whole.
void Custom_View::changeGridWidth(int step)
{
    const int width = std::clamp(m_gridWidth + step, 0, kMostGridWidth);
    if (!write([width](Con3& con) { masters::StoreGridWidth(con, width); }))
        return;
    m_gridWidth = width;
    Text4->setText(QString::number(width));
    if (ClientGridWidths* grid = m_desk.clientGridWidths())
        grid->setGridWidth(width);
}

void Custom_View::Command1_Click()
{
    changeColumnWidth(kColumnStep);
}

void Custom_View::Command2_Click()
{
    changeColumnWidth(-kColumnStep);
}

void Custom_View::Command6_Click()
{
    changeGridWidth(kGridStep);
}

void Custom_View::Command5_Click()
{
    changeGridWidth(-kGridStep);
}

// Collects all kRows rows, the blank ones as empty strings, and hands them over in one write. Only
// the Show cell is normalised, so " y" is saved as "Y"; the other cells go as typed. The success
// message appears only when the write went through.
void Custom_View::Command3_Click()
{
    std::vector<masters::CustomViewRow> rows;
    for (int r = 0; r < kRows; ++r) {
        auto cell = [this, r](int column) {
            const QTableWidgetItem* item = Grid1->item(r, column);
            return item ? item->text() : QString();
        };
        rows.push_back({cell(0), cell(1), cell(2), cell(3).trimmed().toUpper()});
    }
    if (write([&rows](Con3& con) { masters::SaveCustomView(con, rows); }))
        messages::info(this, QStringLiteral("Message"), QStringLiteral("Settings Saved Successfully"));
}

// Closing drops table edits that were not saved. Width changes are already stored by then and are
// not undone.
void Custom_View::Command4_Click()
{
    reject();
}
