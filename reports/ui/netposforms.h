#pragma once
#include <QDialog>
#include <QString>

class CapsLineEdit;
class Con3;
class GridModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

// "Scripwise Net Position": the stored net positions in lots, per client and
// contract, per contract or per group client, with a totals row. The
// client-firm edition labels contracts by symbol, filters on fewer boxes and
// closes each symbol or group client with a sub-total.
class ScripwiseNetPos : public QDialog {
    Q_OBJECT
public:
    ScripwiseNetPos(Con3& con, bool clientFirm, QWidget* parent = nullptr);

    void Command1_Click(); // Show

    QComboBox* Combo2;  // exchange
    CapsLineEdit* Text2; // symbol list
    QComboBox* Combo3 = nullptr; // symbol (full edition)
    QComboBox* Combo1;  // expiry date
    QLineEdit* Text1;   // client
    CapsLineEdit* Text3; // client list
    QLineEdit* Text4 = nullptr;  // strike price (full edition)
    QComboBox* Combo4 = nullptr; // option type (full edition)
    QCheckBox* Check1;  // Symbol Wise Consolidated
    QCheckBox* Check2;  // GroupClient Wise Consolidated
    QPushButton* Command1;
    QPushButton* Command2;
    QTableView* Grid1;
    GridModel* grid;

private:
    Con3& m_con;
    bool m_clientFirm;
};

// "Detailed Net Position": every stored net position with its contract's
// market lot, or one line per contract; modeless.
class conetpos : public QDialog {
    Q_OBJECT
public:
    explicit conetpos(Con3& con, QWidget* parent = nullptr);

    void Command1_Click(); // Show

    QComboBox* Combo1; // exchange
    QLineEdit* Text1;  // client code
    QCheckBox* Check1; // Open Position Only
    QCheckBox* Check2; // Symbolwise Summarize
    QPushButton* Command1;
    QPushButton* Command2;
    QTableView* Grid1;
    GridModel* grid;

private:
    Con3& m_con;
};
