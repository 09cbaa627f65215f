#pragma once
#include "foundation/ui/refreshhold.h"
#include "masters/ui/lookup.h"
#include "masters/userids.h"

#include <QDialog>
#include <functional>

class CapsLineEdit;
class Con3;
class GridModel;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTableView;

// "Branch Id Maintenance": the exchange user ids of COBRANCHFILE, one
// record type at a time, with a list searched as the text is typed.
class cruser : public QDialog {
    Q_OBJECT
public:
    // `refresh` is the main window's refresh, held still while a save or a
    // delete writes.
    explicit cruser(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    // Grid columns, from 0; the last, hidden, holds the row identity.
    enum Column { UserIdColumn, ClientIdColumn, ProClientColumn, CtclColumn, ExchangeColumn, IdNameColumn, RowIdColumn };

    void Form_Load();
    void showdata();
    void REF();
    void ShowUserID_Detail();

    // Handlers, public so that tests can run them.
    void Combo1_Click();
    void Option_Click();
    void Text1_LostFocus();
    void Text10_Change();
    void Grid1_DblClick(int row); // a list row, from 0
    void Command1_Click();        // client help
    void Command2_Click();        // save
    void Command3_Click();        // delete
    void Command4_Click();        // print
    void Command5_Click();        // exit
    void Command6_Click();        // the user-id list
    void ClientWiseId_Click();    // menu "Client Wise Id"

    masters::UserIdType recordType() const;

    // Tests answer these in place of the dialogs.
    std::function<bool(QPrinter& printer, QWidget* parent)> choosePrinter;
    // Shows a form modally (the list, the client-wise ids).
    std::function<void(QDialog& form)> showModal;

    QComboBox* Combo1;
    QRadioButton* Option1; // Branch Id
    QRadioButton* Option2; // Valid Branch/TM
    QRadioButton* Option3; // Prefix In ClientCode
    QRadioButton* Option4; // Valid Prefix
    QRadioButton* Option5; // Prefix For Margin File
    CapsLineEdit* Text1;   // Branch User Id
    QPushButton* Command6;
    CapsLineEdit* Text2; // A/C Code
    QPushButton* Command1;
    QLineEdit* Text3;    // client name (locked)
    CapsLineEdit* Text4; // Pro Client Code
    QLineEdit* Text5;    // ID NAME
    QCheckBox* Check1;
    QLineEdit* Text6; // CTCL ID
    QRadioButton* Option6;
    QRadioButton* Option7;
    QRadioButton* Option8;
    QRadioButton* Option9;
    QRadioButton* Option10;
    QLineEdit* Text10; // Search
    QTableView* Grid1;
    GridModel* list;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;
    QAction* m_clientwise;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    masters::UserIdKey key() const;
    masters::UserIdSearch searchOn() const;
    void fillFrom(const masters::UserIdRow& row);

    Con3& m_con;
    DeskRefresh m_refresh;
    masters::ui::LookupVariables m_lookup;
};
