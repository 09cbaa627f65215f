#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>

class CapsLineEdit;
class Con3;
class QComboBox;
class QPushButton;
class QTableWidget;

// "Margin Benefit Symbol Master": the symbol pairs whose opposite positions
// earn the pair benefit, listed for one exchange; a pair is added or
// deleted, never changed.
class MarginBenMaster : public QDialog {
    Q_OBJECT
public:
    // `refresh` is the main window's refresh: held still while a save or
    // deletion writes, which waits while a cycle is under way.
    explicit MarginBenMaster(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    // "MCX" in the exchange box, then the list.
    void Form_Load();
    // Lists the pairs of the exchange in the box. Shows a failure itself.
    void showlist();

    void Command1_Click(); // Save(F9)
    void Command3_Click(); // Delete
    void Command2_Click(); // Exit(Esc)

    QComboBox* Combo1;
    CapsLineEdit* Text1;
    CapsLineEdit* Text2;
    CapsLineEdit* Text3;
    CapsLineEdit* Text4;
    QTableWidget* Grid1;
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command2;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();

    Con3& m_con;
    DeskRefresh m_refresh;
};
