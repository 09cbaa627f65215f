#include "app/screens.h"

#include "positions/ui/positionsscreens.h"
#include "riskdesk/ui/mainwindow.h"

void registerAllScreens(Main& main)
{
    registerPositionsScreens(main);
}
