#pragma once
#include "daystart/depositfile.h"
#include "foundation/ui/refreshhold.h"

#include <QDialog>

class Con3;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// "Financial Balance Opening File Import": the clients' opening balances from
// a deposit file into the client ledger. Shown modeless.
class finImp : public QDialog {
    Q_OBJECT
public:
    // Each import passes the desk's write guard, `refresh`.
    explicit finImp(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    void Command1_Click(); // Proceed
    void Command2_Click(); // Exit
    void Command3_Click(); // browse
    // One reader per layout; each reads the screen's boxes.
    void finimport();      // Dovrel
    void finimport1();     // Marvik
    void finimport_nse();  // Nse CASH

    QLineEdit* Text1;      // date of the balances, dd-mm-yyyy
    QLineEdit* Text2;      // the deposit file
    QToolButton* Command3;
    QRadioButton* Option2; // Dovrel
    QRadioButton* Option1; // Marvik
    QRadioButton* Option3; // Nse CASH
    QLabel* status;
    QLabel* impno;
    QPushButton* Command1;
    QPushButton* Command2;
    QAction* m_proceed;
    QAction* m_exit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runImport(daystart::DepositLayout layout);

    Con3& m_con;
    DeskRefresh m_refresh;
};
