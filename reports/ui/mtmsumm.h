#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>
#include <functional>
#include <optional>

class Con3;
class GridModel;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

// "MTM Summary": each client's MTM of a day against his ledger balance,
// coloured by the loss, with the closing prices imported from a workbook on
// demand and every 20 seconds.
class MTMSumm : public QDialog {
    Q_OBJECT
public:
    MTMSumm(Con3& con, DeskRefresh refresh, QWidget* parent = nullptr);

    void Command1_Click(); // choose the workbook
    void Command2_Click(); // Import, then Show
    void Command4_Click(); // Show
    void Timer1_Timer();   // one second of the countdown

    // The open dialog; tests put an answer in its place. Nothing: cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& current)> chooseFile;

    int countdown = 20;
    QDateEdit* DTP1;
    QLineEdit* Text1; // file path
    QToolButton* Command1;
    QLineEdit* Text2; // records
    QLabel* Label11;  // seconds left
    QPushButton* Command2;
    QPushButton* Command4;
    QPushButton* Command3;
    QTimer* Timer1;
    QTableView* Grid1;
    GridModel* grid;

private:
    Con3& m_con;
    DeskRefresh m_refresh;
    bool m_busy = false; // an import or a box is up: the countdown waits
};
