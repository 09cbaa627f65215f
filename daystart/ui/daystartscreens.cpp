#include "daystart/ui/daystartscreens.h"

#include "daystart/ui/finimp.h"
#include "riskdesk/ui/mainwindow.h"

void registerDayStartScreens(Main& main)
{
    main.registerScreen("finImp", [](Main& m, QWidget* parent) { return new finImp(m.connection(), m.refreshForWrites(), parent); });
}
