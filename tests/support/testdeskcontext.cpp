/*
 * Stands in for the desk's main window in screen tests: screens register here, and a test builds
 * them, opens them by name or checks their place. Registrations and openings are kept in public
 * members that tests read or change, such as closedToUser, which makes a registered form
 * unavailable.
 */
#include "tests/support/testdeskcontext.h"

#include "foundation/context/parameters.h"

#include <QDate>
#include <QDialog>
#include <gtest/gtest.h>

TestDeskContext::TestDeskContext(Con3& con)
    : m_con(con)
{
    m_desk.WorkDate = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
    // Only the interval is set; the timer is not started here.
    refreshTimer.setInterval(1000);
}

DeskRefresh TestDeskContext::refreshForWrites()
{
    // The lambda reads cycleRunning when it is called, so a test can change the flag afterwards.
    // Both parts point into this context, which must outlive the result.
    return {&refreshTimer, [this] { return cycleRunning; }};
}

void TestDeskContext::registerScreen(const QString& formName, const ScreenPlace& place, ScreenFactory factory)
{
    // Registering a name again replaces the earlier entry.
    screens[formName] = {place, std::move(factory)};
}

bool TestDeskContext::screenAvailable(const QString& formName) const
{
    return screens.contains(formName) && !closedToUser.contains(formName);
}

bool TestDeskContext::openScreen(const QString& formName)
{
    if (!screenAvailable(formName))
        return false;
    // Reached only by available forms, so a refused one leaves no trace in the list.
    opened << formName;
    return true;
}

void TestDeskContext::applyReloadedSettings(const DeskSettings& settings, const QString& realtimeFinancial,
                                            double refTimeMinutes)
{
    m_desk.settings = settings;
    m_desk.RealtimeFinancial = realtimeFinancial;
    reloadedRefTime = refTimeMinutes;
}

void TestDeskContext::loadSettings()
{
    LoadParameters(m_con, m_desk.settings);
}

std::unique_ptr<QDialog> TestDeskContext::make(const QString& formName)
{
    const auto it = screens.constFind(formName);
    if (it == screens.cend()) {
        ADD_FAILURE() << "no screen registered as " << formName.toStdString();
        return nullptr;
    }
    // closedToUser is not consulted here. The factory gets m_window as parent while the caller
    // owns the dialog, so let the dialog go before the context.
    return std::unique_ptr<QDialog>(it->factory(*this, &m_window));
}

std::unique_ptr<QDialog> TestDeskContext::makeAt(const QString& formName, DeskMenu menu,
                                                 const QString& objectName, bool modal)
{
    const ScreenPlace place = placeOf(formName);
    // EXPECT rather than ASSERT, so one run reports every difference and the screen is still
    // built.
    EXPECT_EQ(place.menu, menu) << formName.toStdString();
    EXPECT_EQ(place.objectName, objectName) << formName.toStdString();
    EXPECT_EQ(place.modal, modal) << formName.toStdString();
    EXPECT_FALSE(place.caption.isEmpty()) << formName.toStdString();
    return make(formName);
}

ScreenPlace TestDeskContext::placeOf(const QString& formName) const
{
    const auto it = screens.constFind(formName);
    if (it == screens.cend()) {
        ADD_FAILURE() << "no screen registered as " << formName.toStdString();
        return {};
    }
    return it->place;
}
