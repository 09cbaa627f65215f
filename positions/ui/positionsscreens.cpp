/*
 * Registers two Process menu entries with the desk, each with a factory that builds its dialog on
 * the desk's connection and write guard.
 */
#include "positions/ui/positionsscreens.h"

#include "foundation/context/desk.h"
#include "foundation/context/ui/deskcontext.h"
#include "positions/ui/ps03imp.h"
#include "positions/ui/tradedit.h"

void registerPositionsScreens(DeskContext& desk)
{
    desk.registerScreen("PS03Imp", {DeskMenu::Process, "Position File Import", "m_posimp", 50},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        PositionImportContext context;
        // Called for each import request, so a settings change counts while the screen is open;
        // the captured desk must outlive the dialog.
        context.ncdexMemberId = [&d] { return d.desk().settings.NcdexMemberId; };
        context.refresh = d.refreshForWrites();
        return new PS03Imp(d.connection(), context, parent);
    });
    desk.registerScreen("tradedit", {DeskMenu::Process, "Trade Edit", "trded", 20},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        return new tradedit(d.connection(), d.refreshForWrites(), parent);
    });
}
