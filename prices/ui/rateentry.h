#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>

class Con3;
class QAction;
class QMenu;
class QPushButton;
class QTableWidget;
struct Desk;

// "Closing Rate Entry": prices of the working date keyed in by staff, either
// for the traded contracts still without a price (the refresh cycle opens it
// so) or as a correction of the prices stored.
class rateentry : public QDialog {
    Q_OBJECT
public:
    // Saving passes the desk's write guard, `refresh`.
    rateentry(Con3& con, const Desk& desk, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    // Lists the contracts traded on the working date without a non-zero
    // price, each at 0. Throws DbError (the caller's box reports it).
    void Command1_Click();
    // Lists the non-zero prices stored for the working date. Throws DbError.
    void showdata();
    // Saves every listed row; shows its own boxes.
    void Command2_Click();

    QTableWidget* Grid1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QMenu* m_option;
    QAction* m_show;
    QAction* m_save;
    QAction* m_exit;

    enum Column { Symbol, ExpiryDate, Price, Exchange, Strike, OptionType };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    template <typename List>
    void fill(const List& rows);
    void guideCursor(int row, int column, int previousRow, int previousColumn);
    void showList(void (rateentry::*list)());
    // When the grid receives the focus: the price of row 1, open for typing.
    void focusGridStart();
    void gridFocusChanged(QWidget* old, QWidget* now);
    bool inGrid(const QWidget* w) const;
    // A cell of the grid is open for typing.
    bool cellOpen() const;
    // The keys the grid and its cell editors answer: Enter and the arrows up
    // and down move a row down or up in the column. True when handled.
    bool gridKey(int key);
    void moveDown(int rows);
    // Saves every listed row; shows its own boxes.
    void saveGrid();

    Con3& m_con;
    const Desk& m_desk;
    DeskRefresh m_refresh;
    bool m_guiding = false;
    Qt::FocusReason m_gridFocusReason = Qt::OtherFocusReason;
};
