/*
 * Registers three screens with the desk, each as a key, a menu entry and a factory that builds the
 * dialog. The factories capture nothing: connection, desk data and write guard come from the
 * context passed in when a screen is built, not from the moment of registration.
 */
#include "daystart/ui/daystartscreens.h"

#include "daystart/ui/data_ref.h"
#include "daystart/ui/daystart.h"
#include "daystart/ui/finimp.h"
#include "foundation/context/desk.h"
#include "foundation/context/ui/deskcontext.h"
#include "foundation/dates.h"

void registerDayStartScreens(DeskContext& desk)
{
    desk.registerScreen("finImp", {DeskMenu::Process, "Financial Import", "m_finimp", 80, false},
                        [](DeskContext& d, QWidget* parent) { return new finImp(d.connection(), d.refreshForWrites(), parent); });
    desk.registerScreen("DayStart", {DeskMenu::Process, "Day Start", "m_daystart", 10, true},
                        [](DeskContext& d, QWidget* parent) {
                            return new DayStart(d.connection(), d.desk(), d.refreshForWrites(), parent);
                        });
    desk.registerScreen("Data_Ref", {DeskMenu::Bar, "Data Refresh", "m_dataref", 40, true},
                        [](DeskContext& d, QWidget* parent) {
                            // The work date is held as text; when it can't be read as a date, the
                            // screen gets today's date instead.
                            const QDate workDate = dates::fromDmy(d.desk().WorkDate).value_or(QDate::currentDate());
                            return new Data_Ref(d.connection(), d.refreshForWrites(), workDate, parent);
                        });
}
