#include "margin/ui/marginscreens.h"

#include "margin/ui/expomgnper.h"
#include "riskdesk/ui/mainwindow.h"

void registerMarginScreens(Main& main)
{
    main.registerScreen("ExpoMgnPer", [](Main& m, QWidget* parent) -> QDialog* {
        return new ExpoMgnPer(m.connection(), m.refreshForWrites(), parent);
    });
}
