#include "app/screens.h"

#include "margin/dailymargin/ui/registerdailymargin.h"
#include "riskdesk/ui/mainwindow.h"

void registerAllScreens(Main& main)
{
    registerDailyMarginScreens(main);
}
