#pragma once
#include "foundation/ui/refreshhold.h"
#include "masters/ui/lookup.h"
#include "positions/tradeentry.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class CapsLineEdit;
class Con3;
class EntryGrid;
class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;

// "Trade Entry/Edit": one exchange's unposted trades of a day, listed with
// filters, and trades keyed in below them and saved together.
class tradedit : public QDialog {
    Q_OBJECT
public:
    // Grid columns (the grid's own row header stands before them).
    enum Column { Client, ClientName, Contract, Multiplier, Qty, TradePrice, Brok, ControlNo, RowId };

    tradedit(Con3& con, DeskRefresh refresh, QWidget* parent = nullptr);

    // Shows a lookup modally and tells whether a row was picked; tests
    // answer it instead.
    using LookupRunner = std::function<bool(masters::ui::Lookup::Form, masters::ui::LookupVariables&)>;
    void setLookupRunner(LookupRunner runner) { m_runLookup = std::move(runner); }

    // Handlers, public so that tests run them as the keys and buttons do.
    void Command3_Click(); // Show/Add
    void Command6_Click(); // Save
    void Command5_Click(); // Refresh
    void Command7_Click(); // Delete
    void Command1_Click(); // contract box lookup
    void Command2_Click(); // client box lookup
    void Text3_LostFocus();
    void Grid1_Click();
    // The grid's leave-cell checks; true keeps the cursor in the cell.
    bool leaveCell(int row, int column);
    void cellLookup(int row, int column, bool fromKey);
    // The totals of the Qty cells into Text7 and Text8.
    void ShowGridTotal();
    // Empties the grid and resets the filters (Refresh).
    void REF();

    QComboBox* Combo3;
    CapsLineEdit* Text12;
    CapsLineEdit* Text2;
    QToolButton* Command1;
    CapsLineEdit* Text3;
    QToolButton* Command2;
    CapsLineEdit* Text4;
    QComboBox* Combo1;
    CapsLineEdit* Text9;
    QComboBox* Combo5;
    CapsLineEdit* Text13;
    QComboBox* Combo6;
    QComboBox* Combo2;
    EntryGrid* Grid1;
    CapsLineEdit* Text5;
    CapsLineEdit* Text6;
    CapsLineEdit* Text7;
    CapsLineEdit* Text8;
    QPushButton* Command3;
    QPushButton* Command6;
    QPushButton* Command5;
    QPushButton* Command4;
    QPushButton* Command7;
    QMenu* m_option;
    QAction* m_chelp;
    QAction* m_show;
    QAction* m_save;
    QAction* m_refresh;
    QAction* m_delete;
    QAction* m_exit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void layOut();
    void connectHandlers();
    void emptyGrid();
    void fillGrid(const std::vector<positions::ListedTrade>& trades);
    positions::TradeListFilter filter() const;
    // The typed rows: every row without a Row Id but the last.
    std::vector<positions::KeyedTrade> keyedRows() const;
    bool ValidateRows();
    void SAVEDATA(const QDate& tradeDate, const std::vector<positions::KeyedTrade>& rows);
    QString contractLookup(); // "" when left without a choice
    void lookUpMultiplier(int row);
    QString tradeDateForLookup() const;

    Con3& m_con;
    DeskRefresh m_deskRefresh;
    masters::ui::LookupVariables m_lookupVars;
    LookupRunner m_runLookup;
    QString m_lastContract;
    bool m_gridFocused = false;
    bool m_filling = false;
    bool m_shown = false;
};
