#include "positions/ui/positionsscreens.h"

#include "foundation/context/desk.h"
#include "foundation/context/ui/deskcontext.h"
#include "foundation/ui/refreshhold.h"
#include "positions/ui/ps03imp.h"
#include "positions/ui/tradedit.h"

#include <memory>
#include <optional>

void registerPositionsScreens(DeskContext& desk)
{
    desk.registerScreen("PS03Imp", {DeskMenu::Process, "Position File Import", "m_posimp", 50},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        PositionImportContext context;
        context.ncdexMemberId = [&d] { return d.desk().settings.NcdexMemberId; };
        auto hold = std::make_shared<std::optional<RefreshHold>>();
        context.holdRefresh = [&d, hold] {
            const DeskRefresh refresh = d.refreshForWrites();
            if (refresh.cycleRunning && refresh.cycleRunning())
                return false;
            hold->emplace(refresh.timer);
            return true;
        };
        context.releaseRefresh = [hold] { hold->reset(); };
        return new PS03Imp(d.connection(), context, parent);
    });
    desk.registerScreen("tradedit", {DeskMenu::Process, "Trade Edit", "trded", 20},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        return new tradedit(d.connection(), d.refreshForWrites(), parent);
    });
}
