#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>

class Con3;
class QComboBox;
class QLineEdit;
class QPushButton;

// "SMS Gateway Setting": per gateway its address, sender ids, user id,
// password and working key, in MSGSETTING (made and upgraded on load).
// Editing is locked until the access box holds the installation's code.
class FrmSMSGatewayset : public QDialog {
    Q_OBJECT
public:
    // Throws DbError when MSGSETTING cannot be made or upgraded.
    FrmSMSGatewayset(Con3& con, DeskRefresh refresh, QWidget* parent = nullptr);

    void Combo1_Click();
    void Text7_Change();
    void Command1_Click(); // Save
    void Command2_Click(); // Refresh
    void Command3_Click(); // Delete
    void Command4_Click(); // Exit

    QComboBox* Combo1;
    QLineEdit* Text1; // sender (GSM)
    QLineEdit* Text5; // sender (CDMA)
    QLineEdit* Text6; // key
    QLineEdit* Text2; // user id
    QLineEdit* Text3; // password
    QLineEdit* Text4; // address
    QLineEdit* Text7; // access code
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLineEdit*> settingBoxes() const;
    void clearBoxes();

    Con3& m_con;
    DeskRefresh m_refresh;
};
