/*
 * Serves a table view from rows kept in the order they were given (m_rows) plus a separate
 * permutation (m_order) that maps a row on show to its entry. Reads by the row on show go through
 * entryAt, and format then turns the value into text for the column's kind. A sort rewrites
 * m_order alone, so styles, which are indexed by entry, follow their rows. Set the columns before
 * the rows: setColumns drops the rows, and setRows fits what it gets to the current column count.
 */
#include "foundation/ui/gridmodel.h"

#include <QFont>

#include <QDate>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <numeric>

using deskgrid::CellKind;

namespace {

bool isNumberKind(CellKind kind)
{
    return kind == CellKind::Whole || kind == CellKind::TwoDecimals;
}

// Ordering of two cells of one column: numbers by value, texts by their
// letters (case aside first), empty cells first.
int compareCells(const QVariant& a, const QVariant& b, CellKind kind)
{
    // Two cells that both hold numbers compare by value even in a column of another kind, so 9
    // sorts before 10, where their texts would put "10" first.
    if (isNumberKind(kind) || (holdsNumber(a) && holdsNumber(b))) {
        const double x = cellNumber(a);
        const double y = cellNumber(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const QString s = GridModel::format(a, kind);
    const QString t = GridModel::format(b, kind);
    // "abc" and "ABC" tie here, and the case-sensitive comparison then puts "ABC" first, so only
    // identical texts count as equal.
    const int folded = s.compare(t, Qt::CaseInsensitive);
    return folded != 0 ? folded : s.compare(t, Qt::CaseSensitive);
}

} // namespace

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void GridModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    // The emptied rows must carry the new width, because appendRows pushes bare values into m_rows
    // and relies on it.
    GridRows kept;
    kept.columns = int(columns.size());
    m_rows = kept;
    m_order.clear();
    endResetModel();
}

void GridModel::setHeading(int column, const QString& heading)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].heading = heading;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

QString GridModel::heading(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].heading : QString();
}

void GridModel::setKind(int column, CellKind kind)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].kind = kind;
    // The stored values stay as they are and only their text changes, so a repaint of the column
    // is enough; with no rows there is no last cell to name.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
}

CellKind GridModel::kind(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].kind : CellKind::Plain;
}

void GridModel::insertColumnAt(int column, const Column& layout)
{
    // A position outside the grid is moved to the nearest end, whereas removeColumnAt ignores one.
    column = std::clamp(column, 0, int(m_columns.size()));
    beginInsertColumns({}, column, column);
    GridRows widened;
    widened.columns = m_rows.columns + 1;
    widened.values.reserve(std::size_t(m_rows.rowCount()) * std::size_t(widened.columns));
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        // Columns right of the new one read one place to the left: inserting at 1 into two columns
        // takes old 0, NULL, old 1.
        for (int c = 0; c < widened.columns; ++c)
            widened.values.push_back(c == column ? QVariant() : m_rows.at(r, c < column ? c : c - 1));
    }
    m_rows = std::move(widened);
    m_columns.insert(column, layout);
    endInsertColumns();
}

void GridModel::removeColumnAt(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    beginRemoveColumns({}, column, column);
    GridRows narrowed;
    narrowed.columns = m_rows.columns - 1;
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        for (int c = 0; c < m_rows.columns; ++c) {
            if (c != column)
                narrowed.values.push_back(m_rows.at(r, c));
        }
    }
    m_rows = std::move(narrowed);
    m_columns.removeAt(column);
    endRemoveColumns();
}

void GridModel::setStartRows(int rows)
{
    // A negative size counts as 0, no start size. An unchanged size skips the reset, which would
    // cost the view its selection.
    if (std::max(0, rows) == m_startRows)
        return;
    beginResetModel();
    m_startRows = std::max(0, rows);
    endResetModel();
}

void GridModel::setRows(GridRows rows)
{
    const int width = int(m_columns.size());
    // The values form one flat list, so a wrong width would shift every later row. Two rows (1,2)
    // and (3,4) in a three-column grid become 1, 2, NULL, 3, 4, NULL.
    if (rows.columns != width) {
        GridRows fitted;
        fitted.columns = width;
        fitted.values.reserve(std::size_t(rows.rowCount()) * std::size_t(width));
        for (int r = 0; r < rows.rowCount(); ++r) {
            for (int c = 0; c < width; ++c)
                fitted.values.push_back(rows.at(r, c));
        }
        rows = std::move(fitted);
    }
    beginResetModel();
    m_rows = std::move(rows);
    // Both are indexed by entry, so they must go in the same reset; a leftover m_order shorter
    // than the new rows would be read past its end by entryAt.
    m_order.clear();
    m_styles.clear();
    endResetModel();
}

void GridModel::setRowStyles(std::vector<RowStyle> styles)
{
    // Call this after setRows, which clears the styles. The list may be shorter than the rows:
    // rowStyle gives the remaining entries a plain style.
    m_styles = std::move(styles);
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

GridModel::RowStyle GridModel::rowStyle(int row) const
{
    const int entry = entryAt(row);
    return entry < 0 || std::size_t(entry) >= m_styles.size() ? RowStyle{} : m_styles[std::size_t(entry)];
}

void GridModel::appendRows(const GridRows& rows)
{
    const int added = rows.rowCount();
    if (added == 0 || m_columns.isEmpty())
        return;
    const int first = entryCount();
    const int width = int(m_columns.size());
    // Rows beyond the start size are new rows of the view; those within it
    // were empty rows before.
    const int shownBefore = rowCount();
    // With a start size of 10 and 8 entries, 10 rows are on show. Adding 5 makes 13 entries and 14
    // rows, so rows 10 to 13 are announced as inserted, while rows 8 and 9, empty until now, are
    // reported as changed further down.
    const int shownAfter = m_startRows > 0 ? deskgrid::rowsAfterFill(first + added, m_startRows) : first + added;
    if (shownAfter > shownBefore)
        beginInsertRows({}, shownBefore, shownAfter - 1);
    for (int r = 0; r < added; ++r) {
        for (int c = 0; c < width; ++c)
            m_rows.values.push_back(rows.at(r, c));
    }
    // A sorted grid needs an order entry for each new row before endInsertRows lets the view read
    // them; an empty m_order already means the given order.
    if (!m_order.empty()) {
        for (int e = first; e < first + added; ++e)
            m_order.push_back(e);
    }
    if (shownAfter > shownBefore)
        endInsertRows();
    const int changedTo = std::min(shownBefore, first + added) - 1;
    if (changedTo >= first)
        Q_EMIT dataChanged(index(first, 0), index(changedTo, width - 1));
}

// Gives -1 for the empty rows below the last entry, which value turns into NULL and rowStyle into
// a plain style.
int GridModel::entryAt(int row) const
{
    if (row < 0 || row >= entryCount())
        return -1;
    return m_order.empty() ? row : m_order[std::size_t(row)];
}

QVariant GridModel::value(int row, int column) const
{
    const int entry = entryAt(row);
    return entry < 0 ? QVariant() : m_rows.at(entry, column);
}

QString GridModel::text(int row, int column) const
{
    return format(value(row, column), kind(column));
}

double GridModel::number(int row, int column) const
{
    return cellNumber(value(row, column));
}

double GridModel::columnSum(int column) const
{
    return ::columnSum(m_rows, column);
}

QString GridModel::format(const QVariant& value, CellKind kind)
{
    // Checked before the kind, so a NULL in a number column shows blank instead of 0 or 0.00.
    if (value.isNull())
        return {};
    switch (kind) {
    case CellKind::Whole:
        return QString::number(cellNumber(value), 'f', 0);
    case CellKind::TwoDecimals:
        return QString::number(cellNumber(value), 'f', 2);
    case CellKind::Text:
    case CellKind::Plain:
        break;
    }
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    return value.toString();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_startRows > 0 ? deskgrid::rowsAfterFill(entryCount(), m_startRows) : entryCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return isNumberKind(kind(index.column())) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                  : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        const QColor colour = rowStyle(index.row()).background;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor colour = rowStyle(index.row()).foreground;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::FontRole: {
        if (!rowStyle(index.row()).heading)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return heading(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    const int entries = entryCount();
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Where each shown entry stands before, to move the view's current cell with it.
    const QModelIndexList before = persistentIndexList();
    // Noted before m_order changes, since entryAt reads it.
    std::vector<int> entryBefore;
    entryBefore.reserve(std::size_t(before.size()));
    for (const QModelIndex& i : before)
        entryBefore.push_back(entryAt(i.row()));

    if (column < 0 || column >= columnCount()) {
        m_order.clear();
    } else {
        std::vector<int> sorted(static_cast<std::size_t>(entries));
        std::iota(sorted.begin(), sorted.end(), 0);
        const CellKind k = kind(column);
        const bool ascending = order == Qt::AscendingOrder;
        // Each sort starts from the given order, not from the previous sort, and equal cells keep
        // that order in both directions because descending flips the test instead of reversing the
        // result.
        std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
            const int c = compareCells(m_rows.at(a, column), m_rows.at(b, column), k);
            return ascending ? c < 0 : c > 0;
        });
        m_order = std::move(sorted);
    }

    // The inverse of m_order: an order of 2, 0, 1 gives rows 1, 2, 0 for entries 0, 1, 2.
    std::vector<int> rowOfEntry(static_cast<std::size_t>(entries));
    for (int r = 0; r < entries; ++r)
        rowOfEntry[std::size_t(entryAt(r))] = r;
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const int entry = entryBefore[std::size_t(i)];
        // An index on an empty row has no entry to follow and stays where it is.
        after.append(entry < 0 ? before[i] : index(rowOfEntry[std::size_t(entry)], before[i].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QTableView* makeGridView(QWidget* parent, const QString& objectName, GridModel* model)
{
    // The parent owns the view, but setModel does not take ownership of the model, which must be
    // kept alive separately.
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    // widenToText counts columns from 1 and the model from 0. Only columns already set are
    // widened, so give the model its columns first.
    for (int c = 1; c <= model->columnCount(); ++c)
        deskgrid::widenToText(view, c, model->heading(c - 1));
    return view;
}
