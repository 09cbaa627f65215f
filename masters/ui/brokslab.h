#pragma once
#include "foundation/ui/refreshhold.h"
#include "masters/brokerageslabs.h"

#include <QDialog>
#include <vector>

class CapsLineEdit;
class Con3;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// "Client Brokerage Slabs": the slabs of one client (or slab id, or the
// common code), brokerage type and exchange in a grid with one empty row
// for a new slab. Save asks first, then writes new and changed slabs in one
// transaction and shows them again as stored.
class brokslab : public QDialog {
    Q_OBJECT
public:
    // Grid columns, counted from 1 as the grid counts them; the last one,
    // hidden, holds the stored slab's row identity.
    enum Column { SlabFrom = 1, SlabTo, Symbol, BrokType, FixedBrok, MinBrok, ExpiryBrok, RowId };

    // `refresh` is the main window's refresh, held still while a save writes.
    explicit brokslab(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    void Form_Load();
    // Asks "Save These Entries?", then writes every slab row but the last
    // (empty) one and loads the slabs again. Shows its own boxes.
    void SAVEDATA();

    // Handlers, public so that tests can run them.
    void Combo1_Click();
    void Text1_LostFocus();
    // The cursor leaves a grid cell (rows and columns from 1): a date typed
    // in the last row's first column adds an empty row below, and a slab
    // must start after the one above ends. False keeps the cursor there.
    bool Grid1_LeaveCell(int row, int column);
    void Command6_Click(); // save
    void Command3_Click(); // exit

    QRadioButton* Option1; // Client Id
    QRadioButton* Option2; // Slab Id
    QRadioButton* Option3; // Common
    QComboBox* Combo4;     // Exchange
    CapsLineEdit* Text1;   // Client Code
    QLineEdit* Text2;      // client name (locked)
    QComboBox* Combo1;     // Brok. Type
    QComboBox* Combo2;     // side
    QComboBox* Combo3;     // Instrument Type
    CapsLineEdit* Text3;   // Symbol
    QTableWidget* Grid1;
    QPushButton* Command6;
    QPushButton* Command3;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void ShowSlabs();
    void addEmptyRow();
    std::vector<masters::Slab> gridSlabs() const;
    masters::SlabSave saveKey() const;
    void cellLeft(int row, int column, int previousRow, int previousColumn);

    Con3& m_con;
    DeskRefresh m_refresh;
    QString m_typeCode = QStringLiteral("NN");
    bool m_movingBack = false;
};
