#pragma once
#include <QDialog>

class Con3;
class QLabel;
class QPushButton;

// The About box: the product's title, version and description, with the
// installation's company name; "System Info..." shows the system the desk
// runs on in a read-only window.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when PARA cannot be read.
    explicit frmAbout(Con3& con, QWidget* parent = nullptr);

    // Shows the system's details; "System Information Is Unavailable At
    // This Time" when they cannot be gathered.
    void StartSysInfo();

    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QLabel* Label2; // company
    QLabel* picIcon;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;

private:
    Con3& m_con;
};
