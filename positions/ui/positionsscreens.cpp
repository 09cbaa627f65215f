#include "positions/ui/positionsscreens.h"

#include "positions/ui/ps03imp.h"
#include "riskdesk/ui/mainwindow.h"

void registerPositionsScreens(Main& main)
{
    main.registerScreen("PS03Imp", [](Main& window, QWidget* parent) -> QDialog* {
        PositionImportContext context;
        context.ncdexMemberId = [&window] { return window.desk().settings.NcdexMemberId; };
        context.refresh = window.refreshForWrites();
        return new PS03Imp(window.connection(), context, parent);
    });
}
