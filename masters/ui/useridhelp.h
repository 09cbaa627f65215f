#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class Con3;
class GridModel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

// "Branch UserId List": the user ids of one exchange and record type, with
// two exact filters and an export of the list to a workbook.
class useridhelp : public QDialog {
    Q_OBJECT
public:
    // The exchange and the record type ("" for mapping rows) the list shows.
    useridhelp(Con3& con, QString exchange, QString type, QWidget* parent = nullptr);

    void showlist();
    void Command1_Click(); // Show
    void Picture1_Click(); // export

    // The save dialog; tests put an answer in its place. Nothing: cancelled.
    std::function<std::optional<QString>(QWidget* parent)> chooseExportFile;

    QString v_ex;
    QString v_type;

    QLineEdit* Text1; // UserID
    QLineEdit* Text2; // Pro Client
    QPushButton* Command1;
    QTableView* Grid1;
    GridModel* list;
    QToolButton* Picture1;

private:
    Con3& m_con;
};
