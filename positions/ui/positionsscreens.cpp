#include "positions/ui/positionsscreens.h"

#include "foundation/ui/refreshhold.h"
#include "positions/ui/ps03imp.h"
#include "riskdesk/ui/mainwindow.h"

#include <memory>
#include <optional>

void registerPositionsScreens(Main& main)
{
    main.registerScreen("PS03Imp", [](Main& window, QWidget* parent) -> QDialog* {
        PositionImportContext context;
        context.ncdexMemberId = [&window] { return window.desk().settings.NcdexMemberId; };
        auto hold = std::make_shared<std::optional<RefreshHold>>();
        context.holdRefresh = [&window, hold] {
            if (window.refreshCycleRunning())
                return false;
            hold->emplace(window.DataTimer);
            return true;
        };
        context.releaseRefresh = [hold] { hold->reset(); };
        return new PS03Imp(window.connection(), context, parent);
    });
}
