#include "foundation/ui/refreshhold.h"

#include "foundation/ui/messages.h"

std::optional<RefreshHold> holdRefreshForWrite(QWidget* parent, const DeskRefresh& refresh, const QString& retry)
{
    if (refresh.cycleRunning && refresh.cycleRunning()) {
        messages::info(parent, QStringLiteral("Information"),
                       QStringLiteral("A refresh is under way: %1 again when it has finished.").arg(retry));
        return std::nullopt;
    }
    return std::optional<RefreshHold>(std::in_place, refresh.timer.data());
}
