/*
 * Shows one client's positions and margins side by side, each as a model-backed grid above a
 * one-row totals table. showClient replaces the rows of both models, but the totals do not follow
 * by themselves: ShowGridTotal_1 and ShowGridTotal_2 have to be called after it. Callers count
 * columns and rows from 1, the models count from 0, and the shift by one is made here.
 */
#include "riskdesk/ui/drilldownpanel.h"

#include "foundation/ui/deskgrid.h"
#include "foundation/ui/gridmodel.h"
#include "riskdesk/drilldown.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

using deskgrid::CellKind;

namespace {

// The loop counts columns from 1, so column 6 takes headings[5], "BF Qty", and is a whole number,
// while column 10, "Rate", gets two decimals. The last three headings are blank until
// applyYdkLayout names them.
QList<GridModel::Column> positionColumns()
{
    const QStringList headings{"EXCH",      "Symbol",  "ExpDate",  "OptionType", "Strikeprice", "BF Qty",
                               "Buy Qty",   "Sale Qty", "Total Net", "Rate",      "MTM",         "Avg Rate",
                               QString(),   QString(),  QString()};
    QList<GridModel::Column> columns;
    for (int c = 1; c <= headings.size(); ++c) {
        CellKind kind = CellKind::Plain;
        if (c >= 6 && c <= 9)
            kind = CellKind::Whole;
        else if (c >= 10 && c <= 12)
            kind = CellKind::TwoDecimals;
        columns.append({headings[c - 1], kind});
    }
    return columns;
}

QList<GridModel::Column> marginColumns()
{
    const QStringList headings{"EXCH", "Symbol", "SPAN", "Expo Margin", "Add. + Cash Mgn", "Total Margin"};
    QList<GridModel::Column> columns;
    for (int c = 1; c <= headings.size(); ++c)
        columns.append({headings[c - 1], c >= 3 ? CellKind::TwoDecimals : CellKind::Plain});
    return columns;
}

// A totals row under its data grid, column for column, scrolling with it.
void keepUnder(QTableView* data, QTableWidget* totals)
{
    // Stops at the narrower of the two grids: the position grid has 15 columns and its totals 12,
    // so columns 13 to 15 have no total under them.
    auto sync = [data, totals] {
        for (int c = 0; c < totals->columnCount() && c < data->model()->columnCount(); ++c)
            totals->setColumnWidth(c, data->columnWidth(c));
    };
    // Run once by hand, because sectionResized reports later changes and not the widths the grid
    // already has.
    sync();
    QObject::connect(data->horizontalHeader(), &QHeaderView::sectionResized, totals, sync);
    QObject::connect(data->horizontalScrollBar(), &QScrollBar::valueChanged, totals->horizontalScrollBar(),
                     &QScrollBar::setValue);
    // The totals row has no scroll bar of its own to drag; it moves when the data grid's bar does.
    totals->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QLineEdit* clientBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaximumWidth(box->fontMetrics().averageCharWidth() * 12 + 12);
    return box;
}

// Columns count from 1 here and from 0 in the model, hence c - 1. The loop also stops at the last
// column of either grid, so a range that reaches too far is cut short and does no harm.
void sumColumns(const GridModel* data, QTableWidget* totals, int from, int to)
{
    for (int c = from; c <= to && c <= data->columnCount() && c <= totals->columnCount(); ++c)
        deskgrid::setCell(totals, c, 1, data->columnSum(c - 1));
    totals->viewport()->update();
}

} // namespace

DrillDownPanel::DrillDownPanel(QWidget* parent)
    : QWidget(parent)
    , m_positions(new GridModel(this))
    , m_margins(new GridModel(this))
{
    m_positions->setColumns(positionColumns());
    // Holds until the first client is shown; showClient then sets kStartRows, which is 5.
    m_positions->setStartRows(10);
    m_margins->setColumns(marginColumns());
    m_margins->setStartRows(10);

    Label1 = new QLabel(QStringLiteral("Position :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text3 = clientBox(this, "Text3");
    Grid2 = makeGridView(this, QStringLiteral("Grid2"), m_positions);
    Grid5 = deskgrid::make(this, QStringLiteral("Grid5"), 12, 1);
    for (int c = 4; c <= 7; ++c)
        deskgrid::setColumnKind(Grid5, c, CellKind::Whole);
    for (int c = 8; c <= 10; ++c)
        deskgrid::setColumnKind(Grid5, c, CellKind::TwoDecimals);
    keepUnder(Grid2, Grid5);

    Label4 = new QLabel(QStringLiteral("Margin Status"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Text4 = clientBox(this, "Text4");
    Grid3 = makeGridView(this, QStringLiteral("Grid3"), m_margins);
    Grid6 = deskgrid::make(this, QStringLiteral("Grid6"), 6, 1);
    for (int c = 3; c <= 6; ++c)
        deskgrid::setColumnKind(Grid6, c, CellKind::TwoDecimals);
    // Written once and kept: ShowGridTotal_2 fills columns 3 and up, so it does not overwrite this
    // cell.
    deskgrid::setCell(Grid6, 1, 1, QStringLiteral("TOTAL"));
    keepUnder(Grid3, Grid6);

    auto* positions = new QVBoxLayout;
    auto* positionHead = new QHBoxLayout;
    positionHead->addWidget(Label1);
    positionHead->addWidget(Text3);
    positionHead->addStretch();
    positions->addLayout(positionHead);
    positions->addWidget(Grid2, 1);
    positions->addWidget(Grid5);

    auto* margins = new QVBoxLayout;
    auto* marginHead = new QHBoxLayout;
    marginHead->addWidget(Label4);
    marginHead->addWidget(Text4);
    marginHead->addStretch();
    margins->addLayout(marginHead);
    margins->addWidget(Grid3, 1);
    margins->addWidget(Grid6);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(positions, 3);
    row->addLayout(margins, 2);

    // Qt's index counts from 0 and the signal from 1, so a double click on the top left cell emits
    // (1, 1), ready to be passed to positionText.
    connect(Grid2, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { Q_EMIT positionDoubleClicked(i.column() + 1, i.row() + 1); });
    connect(Grid3, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { Q_EMIT marginDoubleClicked(i.column() + 1, i.row() + 1); });
}

// Both reads are finished before either grid is touched, so a read that throws leaves the former
// client fully on show.
void DrillDownPanel::showClient(Con3& con, const QString& client, const Edition& edition)
{
    GridRows positions = ReadClientPositions(con, client, edition);
    showClient(client, std::move(positions), ReadClientMargins(con, client));
}

void DrillDownPanel::showClient(const QString& client, GridRows positions, GridRows margins)
{
    Label1->setText(QStringLiteral("Position : "));
    Text3->setText(client);
    Label4->setText(QStringLiteral("Margin Status : "));
    Text4->setText(client);
    m_positions->setStartRows(kStartRows);
    m_positions->setRows(std::move(positions));
    m_margins->setStartRows(kStartRows);
    m_margins->setRows(std::move(margins));
}

void DrillDownPanel::ShowGridTotal_1()
{
    sumColumns(m_positions, Grid5, 4, 12);
}

// Takes the last column from the model, so a margin column added at the end is summed as soon as
// Grid6 has a column for it.
void DrillDownPanel::ShowGridTotal_2()
{
    sumColumns(m_margins, Grid6, 3, m_margins->columnCount());
}

void DrillDownPanel::applyYdkLayout()
{
    // setHeading counts from 0: 6 is the seventh column, "Buy Qty" until now, and 12 to 14 are the
    // three that positionColumns left blank. The widths below count columns from 1.
    m_positions->setHeading(6, QStringLiteral("Today's Net Qty"));
    m_positions->setHeading(12, QStringLiteral("Buy Qty"));
    m_positions->setHeading(13, QStringLiteral("Sale Qty"));
    m_positions->setHeading(14, QStringLiteral("INTRA MTM"));
    deskgrid::setColumnWidthChars(Grid2, 6, 7);
    deskgrid::setColumnWidthChars(Grid2, 7, 7);
    deskgrid::setColumnWidthChars(Grid2, 8, 0);
    deskgrid::setColumnWidthChars(Grid2, 10, 8);
    deskgrid::setColumnWidthChars(Grid5, 6, 7);
    deskgrid::setColumnWidthChars(Grid5, 7, 7);
    deskgrid::setColumnWidthChars(Grid5, 8, 0);
    deskgrid::setColumnWidthChars(Grid5, 9, 8);
}

// positionText(2, 1) reads model row 0, column 1, which is the symbol of the first position.
QString DrillDownPanel::positionText(int column, int row) const
{
    return m_positions->text(row - 1, column - 1);
}

QString DrillDownPanel::marginText(int column, int row) const
{
    return m_margins->text(row - 1, column - 1);
}
