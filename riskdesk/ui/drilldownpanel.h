#pragma once
#include "foundation/context/edition.h"
#include "foundation/gridrows.h"

#include <QWidget>

class Con3;
class GridModel;
class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;

// Below the client grid: one client's positions (Grid2, totals Grid5) and
// margins (Grid3, totals Grid6). Columns and rows count from 1.
class DrillDownPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStartRows = 5;

    explicit DrillDownPanel(QWidget* parent = nullptr);

    // Loads the client's positions and margins into the two grids and names
    // the client beside them. Throws DbError.
    void showClient(Con3& con, const QString& client, const Edition& edition);
    // The same over rows read elsewhere (ReadClientPositions, ReadClientMargins).
    void showClient(const QString& client, GridRows positions, GridRows margins);
    // Position totals: columns 4 to 12, plain sums.
    void ShowGridTotal_1();
    // Margin totals: columns 3 to the last, plain sums.
    void ShowGridTotal_2();
    // The YDK editions' headings and widths of the position grid.
    void applyYdkLayout();

    QString positionText(int column, int row) const;
    QString marginText(int column, int row) const;
    GridModel* positionModel() const { return m_positions; }
    GridModel* marginModel() const { return m_margins; }

    QLabel* Label1;
    QLineEdit* Text3;
    QTableView* Grid2;
    QTableWidget* Grid5;
    QLabel* Label4;
    QLineEdit* Text4;
    QTableView* Grid3;
    QTableWidget* Grid6;

Q_SIGNALS:
    void positionDoubleClicked(int column, int row);
    void marginDoubleClicked(int column, int row);

private:
    GridModel* m_positions;
    GridModel* m_margins;
};
