#pragma once
#include <QDialog>
#include <QList>
#include <QVariantList>
#include <functional>
#include <optional>

class Con3;
class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QPrinter;
class QPushButton;
class QTableWidget;

// "Symbol Wise Margin (Per Lot)": what one lot of each futures symbol of an
// exchange requires in SPAN and exposure margin, shown, printed and
// exported to a workbook.
class SPAN_PER1 : public QDialog {
    Q_OBJECT
public:
    // `openPercentages` shows the exposure-margin percentage screen from the
    // "Margin Percentage" menu item; without it the item is disabled.
    SPAN_PER1(Con3& con, std::function<void()> openPercentages = {}, QWidget* parent = nullptr);

    void Form_Load();
    // Lays the grid out for the exchange chosen and empties it.
    void Combo2_Click();
    void Command1_Click(); // Show(F8)
    void Command3_Click(); // Print(F12)
    void Command2_Click(); // Exit(Esc)
    void Command4_Click(); // Export to Excel

    // Sets up the printer (Qt's print dialog); false when cancelled. Tests
    // replace it.
    std::function<bool(QPrinter& printer, QWidget* parent)> choosePrinter;
    // The workbook to export to; none when cancelled. Tests replace it.
    std::function<std::optional<QString>(QWidget* parent)> chooseExportFile;

    QComboBox* Combo2;
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command2;
    QPushButton* Command4;
    QTableWidget* Grid1;
    QMenuBar* menuBar;
    QMenu* m_option;
    QAction* m_show;
    QAction* m_print;
    QAction* m_exit;
    QAction* marper;

private:
    void buildControls();
    void layOutGrid(bool mcx);
    void emptyGrid(int rows);
    bool mcxLayout() const;

    Con3& m_con;
    std::function<void()> m_openPercentages;
    QList<QVariantList> m_cells; // the values of the rows shown, for the export
};
