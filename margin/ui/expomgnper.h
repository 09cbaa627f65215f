#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>

class CapsLineEdit;
class Con3;
class QComboBox;
class QPushButton;
class QTableWidget;
class QTimer;

// "Exposure Margin Percentage  Entry/Edit": the exposure-margin percentage of
// each instrument, edited in a grid and saved to COMTMPER. Lines carry the id
// of the row they were loaded from, so a save writes each line to its own row.
class ExpoMgnPer : public QDialog {
    Q_OBJECT
public:
    // `refresh`: the main window's, held still while a save writes; a save
    // waits while a cycle is under way.
    explicit ExpoMgnPer(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    // Reloads the grid from the table, filtered by the symbol box.
    void showlist();

    void Command1_Click(); // Save(F9)
    void Command2_Click(); // Exit(Esc)
    void Command3_Click(); // Add Row
    void Command4_Click(); // Delete Row

    // Grid columns.
    enum Column { Instrument = 0, Lotsize = 1, MtmPercent = 2, RowId = 3 };

    CapsLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QTableWidget* Grid1;
    QComboBox* Combo1; // ids of the rows removed since the last save (never shown)

protected:
    // Enter presses no button; F9 and Esc press the buttons that name them.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString cellText(int row, int column) const;
    bool readNumber(int row, int column, double& number);

    Con3& m_con;
    DeskRefresh m_refresh;
};
