#include "app/screens.h"

#include "margin/riskfiles/ui/registerriskfiles.h"
#include "margin/ui/marginscreens.h"
#include "masters/ui/mastersscreens.h"
#include "riskdesk/ui/mainwindow.h"

void registerAllScreens(Main& main)
{
    registerMastersScreens(main);
    registerRiskFileScreens(main);
    registerMarginScreens(main);
}
