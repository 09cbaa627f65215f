#include "app/screens.h"

#include "margin/riskfiles/ui/registerriskfiles.h"
#include "riskdesk/ui/mainwindow.h"

void registerAllScreens(Main& main)
{
    registerRiskFileScreens(main);
}
