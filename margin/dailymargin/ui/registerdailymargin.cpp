/*
 * Hooks the daily-margin dialogs into the desk: each is registered under a form name with its menu
 * entry and a factory that builds the dialog when called. The factories capture nothing and take
 * connection and refresh from the desk passed to them.
 */
#include "margin/dailymargin/ui/registerdailymargin.h"

#include "foundation/context/ui/deskcontext.h"
#include "margin/dailymargin/ui/expomgnimp.h"
#include "margin/dailymargin/ui/marginbenmaster.h"
#include "margin/dailymargin/ui/margimp.h"
#include "margin/dailymargin/ui/span_per1.h"

namespace {

// The exposure-percentage screen, while the user may open it (view-only
// mode closes the Master menu).
std::function<void()> percentageScreen(DeskContext& desk)
{
    const QString form = QStringLiteral("ExpoMgnPer");
    // An empty function is the signal for "not available": SPAN_PER1 then disables its "Margin
    // Percentage" item.
    if (!desk.screenAvailable(form))
        return {};
    // The desk is held by reference, so it must outlive the report dialog that keeps this
    // function; the form name is copied.
    return [&desk, form] { desk.openScreen(form); };
}

} // namespace

void registerDailyMarginScreens(DeskContext& desk)
{
    desk.registerScreen(QStringLiteral("MarginBenMaster"),
                        {DeskMenu::Master, "Symbol Master(Margin Benefit)", "m_marginbenmst", 60},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        auto* form = new MarginBenMaster(d.connection(), d.refreshForWrites(), parent);
        form->Form_Load();
        return form;
    });
    desk.registerScreen(QStringLiteral("ExpoMgnImp"), {DeskMenu::Process, "Exposure Margin % Import", "m_Expomgnimp", 90},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        return new ExpoMgnImp(d.connection(), d.refreshForWrites(), parent);
    });
    desk.registerScreen(QStringLiteral("margimp"), {DeskMenu::Process, "DLYMGN Import", "m_margimp", 100},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        auto* form = new margimp(d.connection(), d.refreshForWrites(), parent);
        form->Form_Load();
        return form;
    });
    desk.registerScreen(QStringLiteral("SPAN_PER1"), {DeskMenu::Reports, "Symbol Wise Margin", "Symmarg", 50},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        // Availability is asked each time the report is built, so the menu item keeps that answer
        // while the dialog lives.
        auto* form = new SPAN_PER1(d.connection(), percentageScreen(d), parent);
        form->Form_Load();
        return form;
    });
}
