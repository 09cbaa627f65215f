#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDate>
#include <QDialog>

class Con3;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct Desk;

// "Tasks : Begining of Day": one run over the ticked steps in a fixed order,
// each row marked OK or X; a failed step does not stop the run. The refresh
// is held from the first step to "Tasks Completed". Shown modally.
class DayStart : public QDialog {
    Q_OBJECT
public:
    DayStart(Con3& con, const Desk& desk, DeskRefresh refresh, QWidget* parent = nullptr);
    ~DayStart() override;

    // True when every ticked row that needs a file has a path; else says
    // which is missing and puts the focus in its box.
    bool CheckInputs();

    QCheckBox *Check1, *Check2, *Check3, *Check4, *Check5, *Check6, *Check7, *Check8, *Check9, *Check10, *Check11,
        *Check24;
    QCheckBox *Check12, *Check13, *Check14, *Check15, *Check16, *Check17, *Check18, *Check19, *Check20, *Check21,
        *Check22, *Check23, *Check25, *Check26;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text8, *Text9, *Text10, *Text11, *Text12,
        *Text13;
    QLabel *status, *Label2, *Label35, *Label34, *Label17, *Label16, *Label40, *Label23, *Label22, *Label29, *Label28;
    QLabel *Label37, *Label10, *Label11, *Label32, *Label31, *Label14, *Label13, *Label42, *Label20, *Label19,
        *Label26, *Label25;
    QRadioButton *Option1, *Option2, *Option3, *Option4, *Option5, *Option6, *Option7, *Option8, *Option9, *Option10,
        *Option11;
    QPushButton *Command14, *Command2, *Command3;
    std::function<QDate()> clock = [] { return QDate::currentDate(); };

private:
    void Command14_Click();
    void Command2_Click();
    void browse(QLineEdit* box, const QString& title, bool textFile);
    void mark(QLabel* mark, bool ok);

    Con3& m_con;
    const Desk& m_desk;
    DeskRefresh m_refresh;
    QDate m_previousWorkDay; // of the working date, worked out as the screen opens
};
