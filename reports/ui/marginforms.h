#pragma once
#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class Con3;
class GridModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;
class QTextDocument;

// "Symbol/Clientwise Margin": the stored margin per client and symbol.
class SymbolClientMargin : public QDialog {
    Q_OBJECT
public:
    explicit SymbolClientMargin(Con3& con, QWidget* parent = nullptr);

    void Command1_Click(); // Show

    QComboBox* Combo1; // symbol
    QPushButton* Command1;
    QPushButton* Command2;
    QTableView* Grid1;
    GridModel* grid;

protected:
    void keyPressEvent(QKeyEvent* event) override; // Esc does nothing here

private:
    Con3& m_con;
};

// "Comparative Margin Sheet": each client's margin today against the
// previous day's, per exchange, with totals and an export.
class Comp_Margin : public QDialog {
    Q_OBJECT
public:
    explicit Comp_Margin(Con3& con, QWidget* parent = nullptr);

    void Command1_Click(); // Show
    void Command3_Click(); // Export
    void ShowGridTotal();

    // The save dialog; tests put an answer in its place. Nothing: cancelled.
    std::function<std::optional<QString>(QWidget* parent)> chooseExportFile;

    QLineEdit* Text1; // Today
    QLineEdit* Text2; // Prev Day
    QCheckBox* Check1; // Symbolmargin_prev
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command2;
    QTableView* Grid1;
    QTableView* grid2;
    GridModel* data;
    GridModel* totals;

protected:
    void keyPressEvent(QKeyEvent* event) override; // F8: Show

private:
    Con3& m_con;
};

// "Client Position & Margin Detail": one client's open NCDEX positions at
// closing prices and his margin per symbol, exported as fixed-width text and
// printed as one page.
class ClientDetail : public QDialog {
    Q_OBJECT
public:
    ClientDetail(Con3& con, QDate workDate, QDate prevCloseDate, QWidget* parent = nullptr);

    // Shows the client's positions and margins.
    void showClient(const QString& client);
    void Command7_Click(); // Export Position
    // The positions as one page, for the screen, the printer and PDF.
    void fillDocument(QTextDocument& document) const;
    void printTo(QPrinter& printer) const;

    QString v_client;
    // Where "report.txt" is written: the desk's data folder.
    QString reportFolder;

    QLineEdit* Text1; // client code
    QPushButton* Command1; // Show
    QLabel* Label4;
    QTableView* Grid2;
    QLabel* Label8;
    QTableView* Grid3;
    QPushButton* Command7;
    QPushButton* Command8; // Print
    GridModel* positions;
    GridModel* margins;

private:
    Con3& m_con;
    QDate m_workDate;
    QDate m_prevCloseDate;
};
