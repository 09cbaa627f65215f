#pragma once
#include "foundation/context/edition.h"
#include "riskdesk/marginexceeded.h"

#include <QFrame>
#include <functional>
#include <optional>

class Con3;
class GridModel;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

// "Margin Exceeded for These Clients": the panel over the main window that
// lists the clients over their limit, with an export of the list and an
// Exit that hides it. Hidden until a refresh lists a client.
class ExceededPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kStartRows = 10;

    ExceededPanel(Con3& con, QWidget* parent);

    // Every refresh: lists the clients over their limit; shows the panel when
    // there is one, and leaves it as it was when there is none. Throws DbError.
    void refresh(const Edition& edition);
    // The same from a list read elsewhere (ReadMarginExceeded).
    void showListed(MarginExceeded listed);
    // Exit: hides the panel.
    void Command2_Click();
    // The export picture: writes the list to a workbook the user names.
    void Picture1_Click();

    QString text(int column, int row) const;
    GridModel* model() const { return m_model; }

    // Asks for the export file; nothing when the user cancels. Replaced by tests.
    std::function<std::optional<QString>(QWidget* parent)> chooseExportFile;

    QFrame* Shape1;
    QLabel* Label11;
    QToolButton* Picture1;
    QPushButton* Command2;
    QTableView* Grid10;

    // Held still while the panel writes and while its boxes are up.
    void setRefreshTimer(QTimer* timer) { m_refreshTimer = timer; }

private:
    Con3& m_con;
    QTimer* m_refreshTimer = nullptr;
    GridModel* m_model;
};
