#pragma once
#include <QDialog>
#include <functional>

class ClientGridWidths;
class Con3;
class DeskContext;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Customize View": the client grid's column list (CUSTOM_VIEW), saved as a
// whole, and the widths of the grid's columns and of the grid, applied to
// the main window's grid and stored at once.
class Custom_View : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 30;
    static constexpr double kColumnStep = 0.5; // characters
    static constexpr int kGridStep = 10;       // twips

    // Throws DbError when CUSTOM_VIEW cannot be read.
    explicit Custom_View(DeskContext& desk, QWidget* parent = nullptr);

    // A double-click on row `row` (from 1) of the list.
    void Grid1_DblClick(int row);
    void Command1_Click(); // column width +
    void Command2_Click(); // column width -
    void Command6_Click(); // grid width +
    void Command5_Click(); // grid width -
    void Command3_Click(); // Save
    void Command4_Click(); // Exit

    QTableWidget* Grid1;
    QLineEdit* Text1; // column index
    QLineEdit* Text3; // column name
    QLineEdit* Text2; // column width
    QLineEdit* Text4; // grid width
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command6;
    QPushButton* Command5;
    QPushButton* Command3;
    QPushButton* Command4;

private:
    // Runs a write under the refresh's guard; false, the error shown, when
    // it could not run or failed.
    bool write(const std::function<void(Con3&)>& work);
    void loadList();
    void changeColumnWidth(double step);
    void changeGridWidth(int step);

    DeskContext& m_desk;
    double m_columnWidth = 0;
    int m_gridWidth = 0;
};
