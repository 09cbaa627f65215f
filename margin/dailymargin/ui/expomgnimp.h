#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class Con3;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

// "Exposure Margin % Import": the MCX exposure-margin percentage file into
// COMTMPER. NCDEX is offered but has no file of its own.
class ExpoMgnImp : public QDialog {
    Q_OBJECT
public:
    // `refreshTimer` is the main window's refresh timer, held still while
    // the import writes; it may be null.
    ExpoMgnImp(Con3& con, DeskRefresh refresh, QWidget* parent = nullptr);

    void Command1_Click(); // Proceed(F9)
    void Command2_Click(); // Exit(Esc)
    void Command3_Click(); // browse
    // The MCX import on the path in Text2; shows its own messages.
    void MCX_IMPORT();

    // The open-file dialog, opening where the file in the box lies; none
    // when cancelled. Tests replace it.
    std::function<std::optional<QString>(QWidget* parent, const QString& current)> chooseFile;

    QComboBox* Combo1;
    QLineEdit* Text2;
    QPushButton* Command3;
    QPushButton* Command1;
    QPushButton* Command2;
    QLineEdit* impno;
    QLineEdit* status;

private:
    void buildControls();

    Con3& m_con;
    DeskRefresh m_refresh;
};
