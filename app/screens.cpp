#include "app/screens.h"

#include "riskdesk/ui/mainwindow.h"

void registerAllScreens(Main& main)
{
    (void)main;
}
