#pragma once
#include "foundation/guardedquery.h"
#include "foundation/ui/gridmodel.h"

#include <functional>
#include <memory>

// The result of a typed statement: the first rows at once, further rows as
// the grid scrolls towards the end, so that a statement over a whole day's
// trades shows at once and holds only what was shown. A heading click sorts
// as every desk grid does once all rows are read; before that the database
// runs the statement again in that order (reorder).
class QueryGridModel : public GridModel {
    Q_OBJECT
public:
    static constexpr int kBatchRows = 1000;

    explicit QueryGridModel(QObject* parent = nullptr);

    // Shows the cursor's columns and its first rows; throws DbError when
    // they cannot be read (the grid is then empty).
    void show(std::unique_ptr<QueryCursor> cursor);
    // Rows of the data dictionary, read whole.
    void showRows(const QStringList& headings, GridRows rows);
    void clear();
    bool allRowsRead() const { return !m_cursor || m_cursor->atEnd(); }

    // The statement again, ordered by the database; unset: sorts only what was read.
    std::function<std::unique_ptr<QueryCursor>(int column, Qt::SortOrder order)> reorder;

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    // Reading further rows failed; the grid keeps what it read.
    void fetchFailed(const QString& error);

private:
    void setColumnsOf(const QStringList& headings);

    std::unique_ptr<QueryCursor> m_cursor;
};
