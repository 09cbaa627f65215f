#pragma once
#include "foundation/ui/refreshhold.h"
#include "riskdesk/depositstrip.h"

#include <QWidget>

class Con3;
class QPushButton;
class QTableWidget;
struct StartupParameters;

// The deposit strip above the tabs: per exchange (MCX row 1, NCDEX row 2)
// the deposit the user types in lakhs, its Save button, the margin in
// lakhs, "Used %" and the pay-in or pay-out in rupees.
class DepositStripPanel : public QWidget {
    Q_OBJECT
public:
    DepositStripPanel(Con3& con, QWidget* parent = nullptr);

    // The figures PARAMETER held at start-up.
    void load(const StartupParameters& parameters);
    // Every refresh: margins and pay-in or pay-out. Throws DbError.
    void refresh(const Edition& edition);
    // The same from figures read elsewhere (ReadDepositStrip).
    void showFigures(const DepositStripFigures& figures);
    // The Save button of row 1 (MCX) or 2 (NCDEX): stores the row's deposit
    // and margin; a failure shows the error box.
    void save(int row);

    QTableWidget* Grid9;

    // The desk's write guard, passed by every save.
    void setRefresh(DeskRefresh refresh) { m_refresh = std::move(refresh); }

private:
    void showUsedPercent(int row);

    Con3& m_con;
    DeskRefresh m_refresh;
    QPushButton* m_save[2];
};
