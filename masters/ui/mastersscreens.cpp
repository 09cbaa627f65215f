#include "masters/ui/mastersscreens.h"

#include "masters/ui/impsett.h"
#include "masters/ui/parameter.h"
#include "masters/ui/timesett.h"
#include "riskdesk/ui/mainwindow.h"

void registerMastersScreens(Main& main)
{
    main.registerScreen("Parameter", [](Main& m, QWidget* parent) { return new Parameter(m, parent); });
    main.registerScreen("imp_sett", [](Main& m, QWidget* parent) { return new imp_sett(m.connection(), m.refreshForWrites(), parent); });
    main.registerScreen("time_sett", [](Main& m, QWidget* parent) { return new time_sett(m.connection(), m.refreshForWrites(), parent); });
}
