#include "app/screens.h"

#include "masters/ui/mastersscreens.h"
#include "riskdesk/ui/mainwindow.h"

void registerAllScreens(Main& main)
{
    registerMastersScreens(main);
}
