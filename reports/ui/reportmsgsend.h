#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>
#include <chrono>

class Con3;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Message": builds the market-close summary and sends it by SMS to the
// typed mobile numbers. Generate and Send are locked behind the access code.
class ReportMsg_Send : public QDialog {
    Q_OBJECT
public:
    ReportMsg_Send(Con3& con, DeskRefresh refresh, QWidget* parent = nullptr);

    // The message from the screen's date, client codes and symbol boxes.
    // Throws DbError.
    QString GRDATA();

    void Text5_Change();
    void Command1_Click(); // Generate
    void Command2_Click(); // Exit
    void Command3_Click(); // Send

    QComboBox* Combo1;
    QLineEdit* Text2; // date
    QLineEdit* Text4; // client codes
    QLineEdit* Text3; // mobile numbers
    QCheckBox* Check1;
    QCheckBox* Check2;
    QCheckBox* Check3;
    QPlainTextEdit* Text1; // the message
    QLineEdit* Text5;      // access code
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command2;

    // How long Send waits for the gateway.
    std::chrono::milliseconds sendTimeout{30000};

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Con3& m_con;
    DeskRefresh m_refresh;
};
