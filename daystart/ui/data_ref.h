#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDate>
#include <QDialog>
#include <functional>

class Con3;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// "Data Refresh": wipes the working data (all of it, or with "Today Trades
// Only" the trades alone), and with "Proceed" puts the live-rate tables and
// the feeder's update routine in place in the chosen signature. Shown modally.
class Data_Ref : public QDialog {
    Q_OBJECT
public:
    // `refresh`: the desk's, held still while the screen writes; a write
    // waits while a cycle is under way. `workDate`: the desk's working date,
    // whose day tables go with the clock's.
    Data_Ref(Con3& con, DeskRefresh refresh, const QDate& workDate, QWidget* parent = nullptr);

    void Command1_Click(); // Start
    void Command2_Click(); // Exit
    void Command3_Click(); // Proceed

    // The computer's date at the moment of a wipe (tests set another clock).
    std::function<QDate()> clock = [] { return QDate::currentDate(); };

    QLabel* Label1;
    QCheckBox* Check1; // Today Trades Only
    QPushButton* Command1;
    QPushButton* Command2;
    QGroupBox* Frame1;
    QRadioButton* OLD;
    QRadioButton* NNEW;
    QPushButton* Command3;

private:
    Con3& m_con;
    DeskRefresh m_refresh;
    QDate m_workDate;
};
