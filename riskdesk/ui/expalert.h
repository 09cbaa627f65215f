#pragma once
#include "foundation/ui/refreshhold.h"

#include <QDialog>
#include <QTableWidget>

class Con3;
class GridModel;
class QPushButton;
class QTableView;
class QTimer;

// The expiry dates grid of the alert form: edited in place, and able to
// hand over a date still being typed before it is saved.
class AlertDateGrid : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    // Puts the text of an open editor into its cell.
    void commitOpenEditor();
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
};

// "Expiry Alert": the expiry dates that raise the alert, and the stored
// trades that expire on them.
class ExpAlert : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStartRows = 10;

    // The save passes the desk's write guard, `refresh`.
    ExpAlert(Con3& con, DeskRefresh refresh = {}, QWidget* parent = nullptr);

    // Lists the saved dates. Throws DbError.
    void Form_Load();
    // "Save(F9)": checks every date, then replaces the saved list with them.
    void Command1_Click();
    // "Show(F8)": lists the trades expiring on a saved date. Throws DbError.
    void Command2_Click();

    QString dateText(int row) const;
    QString tradeText(int column, int row) const;
    GridModel* tradeModel() const { return m_trades; }

    AlertDateGrid* Grid1;
    QTableView* Grid2;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;

private:
    void fillDates(const QStringList& dates);
    // Leaving a date cell: a typed date is written dd-mm-yyyy; one that is
    // no date is refused and the user types it again.
    void checkLeftCell(int row, int column);
    void reopen(int row, int column);

    Con3& m_con;
    DeskRefresh m_refresh;
    GridModel* m_trades;
    bool m_checking = false;
};
