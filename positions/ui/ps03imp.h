#pragma once
#include "foundation/ui/refreshhold.h"
#include "positions/positionimport.h"

#include <QDialog>
#include <functional>

class Con3;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// What the screen needs of the desk around it.
struct PositionImportContext {
    // The NCDEX member id as the settings hold it now (TMID of NCDEX rows).
    std::function<QString()> ncdexMemberId;
    // The desk's write guard, passed by every import.
    DeskRefresh refresh;
};

// "Position File Import": loads a day's opening positions from a position
// file of the chosen exchange and layout, or only removes those an import
// would replace.
class PS03Imp : public QDialog {
    Q_OBJECT
public:
    PS03Imp(Con3& con, PositionImportContext context, QWidget* parent = nullptr);

    // The readers "&Import" runs, by exchange and layout.
    void MCXImport();
    void NCDEXImport();
    void mcximport_Dovrel();
    void PosImport_Marvik();

    // Handlers, public so that tests can run them.
    void DTP1_LostFocus();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // The layout the option buttons choose.
    positions::PositionLayout chosenLayout() const;

    QComboBox* Combo1;     // exchange
    QDateEdit* DTP1;       // file date
    QDateEdit* DTP2;       // position date
    QRadioButton* Option1; // Exchange
    QRadioButton* Option2; // Dovrel
    QRadioButton* Option3; // Marvik
    QLineEdit* Text1;      // file
    QToolButton* Command1; // file chooser
    QCheckBox* Check1;     // Delete Only
    QPushButton* Command2; // &Import
    QPushButton* Command3; // &Exit
    QLineEdit* Text2;      // Records

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runImport(const QString& exchange, positions::PositionLayout layout);
    positions::PositionImportRequest request(const QString& exchange, positions::PositionLayout layout) const;
    void showCount(qint64 records);

    Con3& m_con;
    PositionImportContext m_context;
    QButtonGroup* m_layouts;
};
