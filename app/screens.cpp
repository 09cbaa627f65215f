/*
 * Runs eight registration calls on one desk, in a fixed order. The program's main calls this
 * before Form_Load, so the screens are registered by the time the window loads.
 */
#include "app/screens.h"

#include "daystart/ui/daystartscreens.h"
#include "margin/dailymargin/ui/registerdailymargin.h"
#include "margin/riskfiles/ui/registerriskfiles.h"
#include "margin/ui/marginscreens.h"
#include "masters/ui/mastersscreens.h"
#include "positions/ui/positionsscreens.h"
#include "prices/ui/pricesscreens.h"
#include "riskdesk/ui/registerriskdesk.h"

void registerAllScreens(DeskContext& desk)
{
    registerDailyMarginScreens(desk);
    registerMastersScreens(desk);
    registerDayStartScreens(desk);
    registerPricesScreens(desk);
    registerRiskFileScreens(desk);
    registerRiskDeskScreens(desk);
    registerMarginScreens(desk);
    registerPositionsScreens(desk);
}
