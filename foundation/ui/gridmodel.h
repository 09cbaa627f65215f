#pragma once
#include "foundation/gridrows.h"
#include "foundation/ui/deskgrid.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <vector>

class QTableView;
class QWidget;

// A grid of many rows as a model: the columns' headings and kinds, the rows
// as the database gave them, shown formatted by kind. Filled in one reset.
//
// Like the desk's spreadsheet grids it keeps a start size: emptied to
// `startRows` rows and grown one row before the row about to be written
// would be the last, it shows startRows rows for fewer entries and one empty
// row below the last entry otherwise. Without a start size it shows exactly
// its entries.
//
// Sorting (a heading click on a view with sorting on) reorders the rows on
// show until the next fill; empty rows stay at the bottom. Rows and columns
// here are 0-based, as Qt counts them.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString heading;
        deskgrid::CellKind kind = deskgrid::CellKind::Plain;
    };

    explicit GridModel(QObject* parent = nullptr);

    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return m_columns; }
    void setHeading(int column, const QString& heading);
    QString heading(int column) const;
    void setKind(int column, deskgrid::CellKind kind);
    deskgrid::CellKind kind(int column) const;
    // A column put in or taken out with its values (empty in a new column).
    void insertColumnAt(int column, const Column& layout);
    void removeColumnAt(int column);

    void setStartRows(int rows);
    int startRows() const { return m_startRows; }
    // Replaces every row in one reset; the rows show in the given order.
    // Rows with more columns than the grid lose the rest, fewer get NULLs.
    void setRows(GridRows rows);
    void clearRows() { setRows(GridRows{}); }
    // Adds rows after the last entry (rows read as the grid scrolls); a
    // sorted grid shows them below its sorted rows.
    void appendRows(const GridRows& rows);
    // The rows in the order they were given.
    const GridRows& rows() const { return m_rows; }
    int entryCount() const { return m_rows.rowCount(); }

    // By the row on show; NULL and "" on the empty rows.
    QVariant value(int row, int column) const;
    QString text(int row, int column) const;
    double number(int row, int column) const;
    double columnSum(int column) const;

    // How one entry's row is drawn: colours left invalid keep the view's own;
    // a heading row is bold. Entries are counted in the order given, so a
    // style moves with its row when the grid is sorted; a new fill drops them.
    struct RowStyle {
        QColor background;
        QColor foreground;
        bool heading = false;
    };
    void setRowStyles(std::vector<RowStyle> styles);
    RowStyle rowStyle(int row) const; // by the row on show

    // The texts a kind of column shows for a value.
    static QString format(const QVariant& value, deskgrid::CellKind kind);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column outside the grid puts the rows back in their given order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    int entryAt(int row) const;

    QList<Column> m_columns;
    GridRows m_rows;
    std::vector<int> m_order; // entry shown at each row; empty for the given order
    int m_startRows = 0;
    std::vector<RowStyle> m_styles; // by entry
};

// A view over a grid model, set up as the desk's grids are: no row numbers,
// one cell selected at a time, nothing edited in place, columns at least as
// wide as their headings.
QTableView* makeGridView(QWidget* parent, const QString& objectName, GridModel* model);
