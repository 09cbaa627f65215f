#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>

class Con3;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Import Settings": the path of a file type's file and the minutes between
// two imports, kept in IMPFILES (made here when missing). The only type
// offered is "TRADE".
class imp_sett : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when IMPFILES cannot be made or read.
    // Saving passes the desk's write guard, `refresh`.
    explicit imp_sett(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    void Combo1_Click();
    void Command1_Click(); // browse
    void Command4_Click(); // Save
    void Command2_Click(); // Exit

    QComboBox* Combo1;
    QLineEdit* Text1; // file path
    QLineEdit* Text2; // minutes
    QPushButton* Command1;
    QPushButton* Command4;
    QPushButton* Command2;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showStored();
    void reset();

    Con3& m_con;
    DeskRefresh m_refresh;
};
