#pragma once
#include "foundation/guardedquery.h"
#include "foundation/ui/refreshhold.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Con3;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTableView;
class GridModel;
class QueryGridModel;

class queryhelp;

// "Query Builder": the desk's tables by rows, columns and indexes, and the
// statements staff type, run on the guarded connection (guardedquery.h);
// statements kept under a name in QUERYTABLE.
class querybld : public QDialog {
    Q_OBJECT
public:
    querybld(Con3& con, DeskRefresh refresh, std::unique_ptr<GuardedConnection> guarded, QWidget* parent = nullptr);
    ~querybld() override;

    void tabledata();
    void m_run_Click();
    void m_save_Click();
    void m_new_Click();
    void m_open_Click();
    void Command2_Click(); // Print
    void printTo(QPrinter& printer) const;

    // The name box of Save; tests answer it. Nothing: cancelled.
    std::function<std::optional<QString>(QWidget* parent)> askQueryName;
    // Shows the lookup modally; tests pick in it instead.
    std::function<void(queryhelp& help)> showQueryHelp;

    QString QueryName;
    bool QuerySaved = false;
    bool QueryOnFile = false;

    QMenuBar* menuBar;
    QMenu* m_query;
    QAction* m_new;
    QAction* m_open;
    QAction* m_save;
    QAction* m_run;
    QAction* m_exit;
    QComboBox* Combo1; // Tables
    QComboBox* Combo2; // Selection Type
    QPlainTextEdit* Text1; // Query Window
    QTableView* Grid1;
    QueryGridModel* grid;
    QPushButton* Command2; // Print
    QPushButton* Command1; // close

private:
    void Text1_Change();
    void Grid_sort();
    void showResult(std::unique_ptr<QueryCursor> cursor, const QString& statement);
    void reportFailure(const QString& error);

    Con3& m_con;
    DeskRefresh m_refresh;
    std::unique_ptr<GuardedConnection> m_guarded;
};

// "Query Help": the saved queries, filtered by the start of their name; a
// pick hands the name and the text back in v_name and v_query.
class queryhelp : public QDialog {
    Q_OBJECT
public:
    explicit queryhelp(Con3& con, QWidget* parent = nullptr);

    // Picks the row on show (0-based) and closes the form.
    void pick(int row);

    QString v_name;
    QString v_query;

    QLineEdit* Text1; // Query Name
    QTableView* DataGrid1;
    GridModel* list;
    QPushButton* Command1; // Close

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Text1_Change();

    Con3& m_con;
};
