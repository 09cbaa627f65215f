#pragma once
#include "foundation/ui/refreshhold.h"
#include "masters/clientmaster.h"

#include <QDialog>

class Con3;
class GridModel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

// "Client Master": the client list with its search filters, and one client
// in the edit boxes. Leaving the code box or double-clicking a listed client
// loads it; Save adds the code or overwrites its row. Clients are never
// deleted ("Delete" does nothing).
class ClientMaster : public QDialog {
    Q_OBJECT
public:
    // `refresh` is the main window's refresh, held still while a save
    // writes. Lists every client; throws DbError when they cannot be read.
    explicit ClientMaster(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    // Empties the edit boxes but the code and the margin-exceed limit.
    void REF();
    // Reads the clients again and shows those the filter keeps. Throws DbError.
    void ShowClientList();

    // Handlers, public so that tests can run them.
    void Command1_Click(); // Save (F9)
    void Command2_Click(); // Exit (Esc)
    void Command3_Click(); // Delete: no action
    void Text1_LostFocus();
    void Text7_Change();
    void Grid1_DblClick(int row); // the list's row, from 0
    void Option_Click();

    QLineEdit* Text1;  // CLIENT CODE*
    QComboBox* Combo1; // STATUS
    QLineEdit* Text2;  // CLIENT NAME*
    QLineEdit* Text3;  // BRANCH*
    QLineEdit* Text11; // SUB-BRANCH
    QLineEdit* Text4;  // GROUP CLIENT
    QLineEdit* Text5;  // EMAIL ID
    QLineEdit* Text6;  // MOBILE NO
    QLineEdit* Text8;  // Margin Exceed Limit %
    QLineEdit* Text9;  // Exposure Margin %
    QLineEdit* Text10; // TRX. Charg. %
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command2;
    QLineEdit* Text7; // Search
    QRadioButton* Option1; // Without Branch
    QRadioButton* Option2; // Without Group
    QRadioButton* Option3; // All
    QRadioButton* Option4; // Without Sub-Branch
    QRadioButton* Option5; // Branch
    QRadioButton* Option6; // Sub Branch
    QRadioButton* Option7; // Client Name
    QTableView* Grid1;
    GridModel* list;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void showFiltered();
    masters::ClientFilter filter() const;
    QWidget* boxOf(masters::ClientRefusal::Box box) const;

    Con3& m_con;
    DeskRefresh m_refresh;
    masters::ClientList m_clients;
};
