#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>

class Con3;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Change Time Setting": the minutes between two showings of a report, kept
// in IMPFILES (made here when missing). The only report offered is "NETPOS".
class time_sett : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when IMPFILES cannot be made or read.
    // Saving passes the desk's write guard, `refresh`.
    explicit time_sett(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    void Command4_Click(); // Save
    void Command2_Click(); // Exit

    QComboBox* Combo1;
    QLineEdit* Text1; // minutes
    QPushButton* Command4;
    QPushButton* Command2;

private:
    void showStored();

    Con3& m_con;
    DeskRefresh m_refresh;
};
