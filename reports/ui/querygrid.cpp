/*
 * Fills a grid from a database cursor in batches of kBatchRows. show() puts up the columns and the
 * first batch, the view then asks canFetchMore() and fetchMore() for the next, and sort() orders
 * the rows in memory or swaps in a cursor that the database has ordered. m_cursor ties these
 * together: while it is set and not at its end, the grid holds only part of the result.
 */
#include "reports/ui/querygrid.h"

#include "foundation/dberror.h"

#include <QLocale>

QueryGridModel::QueryGridModel(QObject* parent)
    : GridModel(parent)
{
}

void QueryGridModel::setColumnsOf(const QStringList& headings)
{
    QList<Column> columns;
    for (const QString& heading : headings)
        columns.append({heading, deskgrid::CellKind::Plain});
    setColumns(columns);
}

void QueryGridModel::clear()
{
    // Without a cursor allRowsRead() is true, so the emptied grid asks for no further rows.
    m_cursor.reset();
    setColumns({});
}

void QueryGridModel::show(std::unique_ptr<QueryCursor> cursor)
{
    GridRows first = cursor->fetch(kBatchRows);
    clear();
    setColumnsOf(cursor->columnNames());
    m_cursor = std::move(cursor);
    setRows(std::move(first));
}

void QueryGridModel::showRows(const QStringList& headings, GridRows rows)
{
    clear();
    setColumnsOf(headings);
    setRows(std::move(rows));
}

bool QueryGridModel::canFetchMore(const QModelIndex& parent) const
{
    // Rows exist only under the invisible root; a valid parent is a cell, which has no children.
    return !parent.isValid() && !allRowsRead();
}

void QueryGridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        appendRows(m_cursor->fetch(kBatchRows));
    } catch (const std::exception& e) {
        // With the cursor gone canFetchMore() turns false, so scrolling does not repeat the
        // failing read.
        m_cursor.reset();
        Q_EMIT fetchFailed(errorText(e));
    }
}

QVariant QueryGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant v = value(index.row(), index.column());
    // The fewest digits that read back as the same double, without an exponent: 1e-7 shows as
    // 0.0000001.
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::Double)
        return QLocale::c().toString(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    if (role == Qt::TextAlignmentRole)
        return holdsNumber(v) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    return GridModel::data(index, role);
}

void QueryGridModel::sort(int column, Qt::SortOrder order)
{
    // Sorting in memory would order only the rows read so far, so the database is asked while some
    // are unread.
    if (column < 0 || column >= columnCount() || allRowsRead() || !reorder) {
        GridModel::sort(column, order);
        return;
    }
    try {
        std::unique_ptr<QueryCursor> ordered = reorder(column, order);
        GridRows first = ordered->fetch(kBatchRows);
        // The old cursor and rows give way only once the first ordered batch is in; a failure
        // before that leaves both as they were.
        m_cursor = std::move(ordered);
        setRows(std::move(first));
    } catch (const std::exception& e) {
        Q_EMIT fetchFailed(errorText(e));
    }
}
