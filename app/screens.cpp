#include "app/screens.h"

#include "daystart/ui/daystartscreens.h"
#include "margin/dailymargin/ui/registerdailymargin.h"
#include "margin/riskfiles/ui/registerriskfiles.h"
#include "margin/ui/marginscreens.h"
#include "masters/ui/mastersscreens.h"
#include "positions/ui/positionsscreens.h"
#include "prices/ui/pricesscreens.h"
#include "riskdesk/ui/mainwindow.h"

void registerAllScreens(Main& main)
{
    registerDailyMarginScreens(main);
    registerMastersScreens(main);
    registerDayStartScreens(main);
    registerPricesScreens(main);
    registerRiskFileScreens(main);
    registerMarginScreens(main);
    registerPositionsScreens(main);
}
