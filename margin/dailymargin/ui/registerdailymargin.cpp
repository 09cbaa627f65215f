#include "margin/dailymargin/ui/registerdailymargin.h"

#include "margin/dailymargin/ui/expomgnimp.h"
#include "margin/dailymargin/ui/marginbenmaster.h"
#include "margin/dailymargin/ui/margimp.h"
#include "margin/dailymargin/ui/span_per1.h"
#include "riskdesk/ui/mainwindow.h"

#include <QAction>
#include <QMenu>

namespace {

// The exposure-percentage screen as the Master menu shows it, while that
// menu is open to the user (view-only mode closes it).
std::function<void()> percentageScreen(Main& m)
{
    QAction* item = m.findChild<QAction*>(QStringLiteral("m_Expomgn"));
    if (!item || !item->isEnabled() || !m.m_master->isEnabled())
        return {};
    return [item] { item->trigger(); };
}

} // namespace

void registerDailyMarginScreens(Main& main)
{
    main.registerScreen(QStringLiteral("MarginBenMaster"), [](Main& m, QWidget* parent) -> QDialog* {
        auto* form = new MarginBenMaster(m.connection(), m.refreshForWrites(), parent);
        form->Form_Load();
        return form;
    });
    main.registerScreen(QStringLiteral("ExpoMgnImp"), [](Main& m, QWidget* parent) -> QDialog* {
        return new ExpoMgnImp(m.connection(), m.refreshForWrites(), parent);
    });
    main.registerScreen(QStringLiteral("margimp"), [](Main& m, QWidget* parent) -> QDialog* {
        auto* form = new margimp(m.connection(), m.refreshForWrites(), parent);
        form->Form_Load();
        return form;
    });
    main.registerScreen(QStringLiteral("SPAN_PER1"), [](Main& m, QWidget* parent) -> QDialog* {
        auto* form = new SPAN_PER1(m.connection(), percentageScreen(m), parent);
        form->Form_Load();
        return form;
    });
}
