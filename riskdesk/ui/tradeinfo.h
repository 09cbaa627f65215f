#pragma once
#include <QDialog>

class Con3;
class GridModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

// "Trade Book": one client's stored trades and opening positions on an
// exchange and symbol, opened from a position of the client drill-down.
class TradeInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStartRows = 11;

    TradeInfo(Con3& con, QWidget* parent = nullptr);

    // Fills the grid from the exchange, client and symbol boxes. Throws DbError.
    void ShowTrade();
    // "All Trades": ticked, drops the symbol; either way lists again.
    void Check1_Click();

    QString text(int column, int row) const;
    GridModel* model() const { return m_model; }

    QComboBox* Combo1;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QCheckBox* Check1;
    QTableView* Grid1;
    QPushButton* Command1;

private:
    Con3& m_con;
    GridModel* m_model;
};
