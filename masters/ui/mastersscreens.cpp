#include "masters/ui/mastersscreens.h"

#include "foundation/context/ui/deskcontext.h"
#include "masters/ui/impsett.h"
#include "masters/ui/parameter.h"
#include "masters/ui/timesett.h"

void registerMastersScreens(DeskContext& desk)
{
    desk.registerScreen("Parameter", {DeskMenu::Master, "Parameters", "m_parameters", 20, false},
                        [](DeskContext& d, QWidget* parent) { return new Parameter(d, parent); });
    desk.registerScreen("imp_sett", {DeskMenu::Master, "Import Settings", "m_impsett", 80},
                        [](DeskContext& d, QWidget* parent) { return new imp_sett(d.connection(), parent); });
    desk.registerScreen("time_sett", {DeskMenu::Master, "Change Time Setting", "m_timesett", 90},
                        [](DeskContext& d, QWidget* parent) { return new time_sett(d.connection(), parent); });
}
