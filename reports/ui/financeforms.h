#pragma once
#include "foundation/ui/gridmodel.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class Con3;
class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;
class QTableView;

// "Deposit-Margin Report": deposits against margin-file margins with the
// 25 % additional margin, per client or for the own accounts together.
class Dep_mgn : public QDialog {
    Q_OBJECT
public:
    explicit Dep_mgn(Con3& con, QWidget* parent = nullptr);

    void Command5_Click(); // Show
    void Command8_Click(); // Export

    // The save dialog; tests put an answer in its place. Nothing: cancelled.
    std::function<std::optional<QString>(QWidget* parent)> chooseExportFile;

    QRadioButton* Option1; // Client Code
    QRadioButton* Option2; // Pro Code
    QPushButton* Command5;
    QPushButton* Command8;
    QPushButton* Command4;
    QTableView* Grid1;
    GridModel* grid;

private:
    Con3& m_con;
};

// "Debtor/Creditor List": clients' final debit or credit under branch
// headings with branch subtotals.
class DRCRList : public QDialog {
    Q_OBJECT
public:
    explicit DRCRList(Con3& con, QWidget* parent = nullptr);

    void Command1_Click(); // Show

    QPushButton* Command1;
    QPushButton* Command2;
    QTableView* Grid1;
    GridModel* grid;

private:
    Con3& m_con;
};

// "Turnover Detail": traded value per client.
class Turnover_Detail : public QDialog {
    Q_OBJECT
public:
    explicit Turnover_Detail(Con3& con, QWidget* parent = nullptr);

    void Command1_Click(); // Show

    QPushButton* Command1;
    QPushButton* Command2;
    QTableView* Grid1;
    GridModel* grid;

private:
    Con3& m_con;
};

// "Obligation": the futures and options obligations, worked out on opening.
class FUT_OPT_OBLI : public QDialog {
    Q_OBJECT
public:
    FUT_OPT_OBLI(Con3& con, QDate workDate, QDate prevCloseDate, QWidget* parent = nullptr);

    QLineEdit* Text1; // Future
    QLineEdit* Text2; // Option
};

// "Open Position Only": brought-forward positions per symbol, drilled down
// to clients and to user ids.
class Open_Pos : public QDialog {
    Q_OBJECT
public:
    explicit Open_Pos(Con3& con, QWidget* parent = nullptr);

    void symbolwise();
    void clientcodewise(const QString& symbol, const QDate& expiry);
    void useridwise(const QString& symbol, const QDate& expiry);
    // The drill-down from the cell at `row`, `column` (0-based, as shown).
    void pickCell(int row, int column);

    QDateEdit* DTPicker1;
    QPushButton* Command2; // Show
    QPushButton* Command3; // Exit
    QTableView* Grid1;
    GridModel* grid;

private:
    void fill(const QList<GridModel::Column>& columns, const GridRows& rows);
    Con3& m_con;
};

// "Deposit Report": each client's ledger balance, as on today.
class DepositRep : public QDialog {
    Q_OBJECT
public:
    explicit DepositRep(Con3& con, QWidget* parent = nullptr);

    void Command1_Click(); // Show

    QLineEdit* Text2; // Code
    QPushButton* Command1;
    QPushButton* Command2;
    QLabel* Label1;
    QTableView* Grid1;
    GridModel* grid;

private:
    Con3& m_con;
};
