#pragma once
#include "foundation/ui/refreshhold.h"
#include "masters/ui/lookup.h"

#include <QDialog>

class CapsLineEdit;
class Con3;
class GridModel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

// "Client Wise User Id": SUBID, the account code of a user id and the
// client id typed on that terminal, per exchange.
class subid : public QDialog {
    Q_OBJECT
public:
    // `refresh` is the main window's refresh, held still while a save or a
    // delete writes.
    explicit subid(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    void Form_Load();
    void REF();

    // Handlers, public so that tests can run them.
    void Combo1_LostFocus();
    void Command1_Click(); // client help
    void Command2_Click(); // save
    void Command3_Click(); // delete
    void Command4_Click(); // refresh: empties the boxes
    void Command5_Click(); // exit

    QComboBox* Combo1;   // Exchange
    QLineEdit* Text1;    // User Id, as typed
    CapsLineEdit* Text4; // Code: the exchange client id
    CapsLineEdit* Text2; // A/C Code
    QPushButton* Command1;
    QLineEdit* Text3; // client name (locked)
    QTableView* grid1;
    GridModel* list;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(const std::optional<QString>& exchange);

    Con3& m_con;
    DeskRefresh m_refresh;
    masters::ui::LookupVariables m_lookup;
};
