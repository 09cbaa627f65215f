#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>

class Con3;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
struct Desk;

namespace prices {
struct ImportResult;
}

// "Contract Master Import": an exchange's contract file into the contract
// master, the broadcast security files, or the MCX scrip file.
class contimp : public QDialog {
    Q_OBJECT
public:
    // Reads the working date and the expiry roll-over dates from `desk` at
    // each import; each import passes the desk's write guard, `refresh`.
    contimp(Con3& con, const Desk& desk, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    // Handlers, public so that tests can run them.
    void Command2_Click(); // Import(F9)
    void Command1_Click(); // the file-open dialog
    void Check3_Click();   // MCX BroadCast
    void Check4_Click();   // NCDEX BroadCast
    void Text1_LostFocus();

    QComboBox* Combo1;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QToolButton* Command1;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QCheckBox* Check3;
    QCheckBox* Check4;
    QLineEdit* Text3;
    QPushButton* Command2;
    QPushButton* Command3;
    QMenu* m_option;
    QAction* m_import;
    QAction* m_exit;

private:
    void showCount(qint64 count);
    void finish(const prices::ImportResult& result);

    Con3& m_con;
    const Desk& m_desk;
    DeskRefresh m_refresh;
    QString m_lastChoice;
};
