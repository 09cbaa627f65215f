#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class Con3;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace dailymargin {
enum class DailyMarginLayout;
}

// "Daily Margin Import": loads one exchange's daily-margin file into
// DLYMGN, replacing that exchange's rows, or empties the whole table.
class margimp : public QDialog {
    Q_OBJECT
public:
    // `refresh` is the main window's refresh: held still while an import or
    // deletion writes, which waits while a cycle is under way.
    margimp(Con3& con, DeskRefresh refresh, QWidget* parent = nullptr);

    void Form_Load();

    void Command1_Click(); // &Import
    void Command2_Click(); // &Exit
    void Command3_Click(); // browse

    // The three workbook and MCX comma-file layouts, on the path in Text1;
    // they throw DbError to the import handler.
    void MCXMGNIMPORT();
    void MCXMGNIMPORT_CSV();
    void NCDEXMGNIMPORT();

    // The open-file dialog, opening where the file in the box lies; none
    // when cancelled. Tests replace it.
    std::function<std::optional<QString>(QWidget* parent, const QString& current)> chooseFile;

    QComboBox* Combo1;
    QLineEdit* Text1;
    QPushButton* Command3;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QCheckBox* Check3;
    QCheckBox* Check4;
    QCheckBox* Check5;
    QPushButton* Command1;
    QPushButton* Command2;
    QLineEdit* Text2;

private:
    void buildControls();
    void importLayout(dailymargin::DailyMarginLayout layout);

    Con3& m_con;
    DeskRefresh m_refresh;
    qint64 m_replaced = 0; // repeated lines of the last import
};
