/*
 * Keeps two grids in step: Grid1 shows the model's rows, and Grid4 is a single row of totals that
 * copies Grid1's column widths and sideways scrolling. layOut() sets the columns, fill() or
 * showRows() then puts in the rows, and ShowGridTotal() has to follow, since new rows do not bring
 * the totals up to date. An optional branch column comes and goes in both grids at the same place.
 * Whether it is there is read from the model's heading, not from a flag.
 */
#include "riskdesk/ui/clientgridpanel.h"

#include "foundation/ui/deskgrid.h"
#include "foundation/ui/gridmodel.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

using deskgrid::CellKind;

ClientGridPanel::ClientGridPanel(QWidget* parent)
    : QWidget(parent)
    , m_model(new GridModel(this))
{
    m_model->setStartRows(kStartRows);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), m_model);
    Grid4 = deskgrid::make(this, QStringLiteral("Grid4"), 0, 1);
    // Grid1's scroll bar moves this grid; a hidden bar still takes the values it is sent.
    Grid4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Grid1, 1);
    layout->addWidget(Grid4);

    // Each total stays under its column, also when the grid scrolls sideways.
    connect(Grid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { syncTotalsWidths(); });
    connect(Grid1->horizontalScrollBar(), &QScrollBar::valueChanged, Grid4->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(Grid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { Q_EMIT cellDoubleClicked(index.column() + 1, index.row() + 1); });

    // Sorting by a heading click works on the model; nothing sorted at first.
    Grid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the indicator's column, so the indicator has to be at -1
    // before this.
    Grid1->setSortingEnabled(true);
    Grid1->horizontalHeader()->setSortIndicatorShown(true);

    // The client code column is the one a double-click drills into.
    Grid1->viewport()->setMouseTracking(true);
    // Mouse moves go to the viewport rather than the view, so the filter sits there. Without
    // tracking they would come only while a button is held down.
    Grid1->viewport()->installEventFilter(this);
}

void ClientGridPanel::layOut(const std::vector<ClientGridColumn>& columns, int viewColCount)
{
    // Starts again from blank columns, which drops a branch column too; the next showRows() puts
    // it back if its query asks for it.
    m_model->setColumns(QList<GridModel::Column>(viewColCount));
    Grid4->setColumnCount(viewColCount);
    for (const ClientGridColumn& column : columns) {
        // FieldIndex counts from 0. With five columns, an index of 4 gives column 5, the last, and
        // an index of 5 gives 6, which is skipped.
        const int c = column.FieldIndex + 1;
        if (c < 1 || c > viewColCount)
            continue; // a gap in the places puts the heading off the grid
        m_model->setHeading(c - 1, column.FieldNarr);
        // Types other than CHAR and DOUBLE stay plain.
        CellKind kind = CellKind::Plain;
        if (column.FieldType == QLatin1String("CHAR"))
            kind = CellKind::Text;
        else if (column.FieldType == QLatin1String("DOUBLE"))
            kind = CellKind::TwoDecimals;
        if (kind != CellKind::Plain) {
            m_model->setKind(c - 1, kind);
            deskgrid::setColumnKind(Grid4, c, kind);
        }
        // Tests whether a width is given, not its size; without one the column is widened to fit
        // its heading.
        if (column.FieldWidth)
            deskgrid::setColumnWidthChars(Grid1, c, *column.FieldWidth);
        else
            deskgrid::widenToText(Grid1, c, column.FieldNarr);
    }
    syncTotalsWidths();
    if (viewColCount > 0)
        deskgrid::setCell(Grid4, 1, 1, QStringLiteral("TOTALS :"));
}

// The heading in second place is the only record of the branch column, so changing that heading
// changes the answer here, in columnsFor() and in ClientGridSizes.
bool ClientGridPanel::hasBranchColumn() const
{
    return m_model->heading(1) == QLatin1String(kBranchHeading);
}

void ClientGridPanel::setBranchColumn(bool shown)
{
    // Without this, a second call asking for the column would insert another one.
    if (shown == hasBranchColumn())
        return;
    if (shown) {
        m_model->insertColumnAt(1, {QString::fromLatin1(kBranchHeading), CellKind::Text});
        // Index 1 is the second column, as in the model, so a total in column 3 moves to 4 along
        // with its figures.
        Grid4->insertColumn(1);
        deskgrid::setColumnKind(Grid4, 2, CellKind::Text);
        deskgrid::widenToText(Grid1, 2, QString::fromLatin1(kBranchHeading));
    } else {
        m_model->removeColumnAt(1);
        Grid4->removeColumn(1);
    }
    syncTotalsWidths();
}

void ClientGridPanel::fill(Con3& con, const ClientGridQuery& query)
{
    // The read comes before any change to the grid, so an error leaves columns and rows as they
    // were. The column count passed is therefore the one the grid will have, not the one it has
    // now.
    showRows(query, ReadClientGrid(con, query, columnsFor(query.includeBranch)));
}

int ClientGridPanel::columnsFor(bool includeBranch) const
{
    // The branch column is taken off the present count if shown and added if wanted. From 10
    // columns without it, asking for it gives 11; from 11 with it, asking again gives 11 and
    // asking without it gives 10.
    return m_model->columnCount() + (includeBranch ? 1 : 0) - (hasBranchColumn() ? 1 : 0);
}

void ClientGridPanel::showRows(const ClientGridQuery& query, GridRows rows)
{
    // Columns first, so that the rows meet a model already as wide as they were read for.
    setBranchColumn(query.includeBranch);
    m_model->setRows(std::move(rows));
    // The fill writes the rows in the query's order again.
    Grid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void ClientGridPanel::ShowGridTotal()
{
    // Columns 1 and 2 get no total: the first holds the label, the second may be the branch. The
    // sums come from the model, whose columns count from 0.
    for (int c = 3; c <= m_model->columnCount() && c <= Grid4->columnCount(); ++c)
        deskgrid::setCell(Grid4, c, 1, LakhsTotal(m_model->columnSum(c - 1)));
    Grid4->viewport()->update();
}

bool ClientGridPanel::FindClientRow(const QString& code)
{
    int found = -1;
    for (int r = 0; r < m_model->entryCount(); ++r) {
        // An exact comparison, upper and lower case told apart.
        if (m_model->text(r, 0) == code)
            found = r; // the last row with that code wins
    }
    if (found < 0)
        return false;
    const QModelIndex cell = m_model->index(found, 0);
    Grid1->setCurrentIndex(cell);
    Grid1->scrollTo(cell);
    Grid1->setFocus();
    return true;
}

QString ClientGridPanel::text(int column, int row) const
{
    return m_model->text(row - 1, column - 1);
}

void ClientGridPanel::syncTotalsWidths()
{
    // The grids differ by columns for a moment while one is put in or taken out, so this stops at
    // the shorter.
    for (int c = 0; c < Grid4->columnCount() && c < m_model->columnCount(); ++c)
        Grid4->setColumnWidth(c, Grid1->columnWidth(c));
}

bool ClientGridPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid1->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Over empty space indexAt() gives column -1, so the hand goes away there too. The event
        // is passed on below either way.
        if (Grid1->indexAt(at).column() == 0)
            Grid1->viewport()->setCursor(Qt::PointingHandCursor);
        else
            Grid1->viewport()->unsetCursor();
    }
    return QWidget::eventFilter(watched, event);
}
