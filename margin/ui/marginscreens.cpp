/*
 * Registers the exposure-percentage screen with the desk; its factory builds a new dialog on each
 * call from the desk's connection and refresh.
 */
#include "margin/ui/marginscreens.h"

#include "foundation/context/ui/deskcontext.h"
#include "margin/ui/expomgnper.h"

void registerMarginScreens(DeskContext& desk)
{
    desk.registerScreen("ExpoMgnPer", {DeskMenu::Master, "Exposure Margin % Entry/Edit", "m_Expomgn", 40},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        return new ExpoMgnPer(d.connection(), d.refreshForWrites(), parent);
    });
}
