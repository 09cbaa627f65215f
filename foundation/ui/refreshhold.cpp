/*
 * Makes refresh cycles and writes take turns. A cycle refused during a write is remembered and
 * signalled later; a write refused during a cycle is only reported to the user.
 */
#include "foundation/ui/refreshhold.h"

#include "foundation/ui/messages.h"

bool RefreshGate::beginCycle()
{
    if (m_cycle)
        return false;
    if (m_writes > 0) {
        m_cycleAsked = true;
        return false;
    }
    m_cycle = true;
    return true;
}

void RefreshGate::endWrite()
{
    if (m_writes > 0)
        --m_writes;
    // With two nested writes, the first end leaves one open and returns here.
    if (m_writes > 0 || !m_cycleAsked)
        return;
    m_cycleAsked = false;
    // After the write's own handler has returned, not inside it.
    QTimer::singleShot(0, this, &RefreshGate::cycleDue);
}

std::optional<RefreshHold> holdRefreshForWrite(QWidget* parent, const DeskRefresh& refresh, const QString& retry)
{
    if (refresh.cycleRunning && refresh.cycleRunning()) {
        messages::info(parent, QStringLiteral("Information"),
                       QStringLiteral("A refresh is under way: %1 again when it has finished.").arg(retry));
        return std::nullopt;
    }
    // Built in place, since RefreshHold cannot be copied or moved.
    return std::optional<RefreshHold>(std::in_place, refresh.timer.data(), refresh.gate.data());
}
