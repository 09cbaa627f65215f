#pragma once
#include "riskdesk/clientgrid.h"
#include "riskdesk/startup.h"

#include <QWidget>
#include <vector>

class Con3;
class GridModel;
class QTableView;
class QTableWidget;

// The client grid of the "Client Summary" tab with its totals row: one line
// per CLIENT_SUMM row in the columns CUSTOM_VIEW shows, the totals in lakhs
// underneath, column for column. Columns and rows count from 1 here, as the
// window's grids count them.
class ClientGridPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStartRows = 18;

    explicit ClientGridPanel(QWidget* parent = nullptr);

    // Columns, headings, kinds and widths from the shown CUSTOM_VIEW rows;
    // `viewColCount` columns (a heading whose place lies beyond is left out).
    void layOut(const std::vector<ClientGridColumn>& columns, int viewColCount);
    // The refresh's fill: the branch column put in or taken out as the query
    // asks, then every row in one reset, in the query's order. Throws DbError.
    void fill(Con3& con, const ClientGridQuery& query);
    // The same over rows read elsewhere (ReadClientGrid with columnsFor()).
    void showRows(const ClientGridQuery& query, GridRows rows);
    // How many columns the grid has with or without the branch column.
    int columnsFor(bool includeBranch) const;
    // Totals row: columns 3 to the last, in lakhs.
    void ShowGridTotal();
    // Makes the last row whose client code is exactly `code` the current
    // one; false, with nothing moved, when no row has it.
    bool FindClientRow(const QString& code);

    // A cell's text as shown; "" outside the rows.
    QString text(int column, int row) const;
    bool hasBranchColumn() const;
    GridModel* model() const { return m_model; }

    QTableView* Grid1;
    QTableWidget* Grid4;

Q_SIGNALS:
    void cellDoubleClicked(int column, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBranchColumn(bool shown);
    void syncTotalsWidths();

    GridModel* m_model;
};
