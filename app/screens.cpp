#include "app/screens.h"

#include "prices/ui/pricesscreens.h"
#include "riskdesk/ui/mainwindow.h"

void registerAllScreens(Main& main)
{
    registerPricesScreens(main);
}
