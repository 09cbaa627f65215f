#include "riskdesk/refreshcycle.h"

#include "riskdesk/desk.h"

namespace {

// Marks a cycle as running for as long as it is in scope, errors included.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace

RefreshCycle::RefreshCycle(Con3& con, Desk& desk)
    : m_con(con)
    , m_desk(desk)
{
}

RefreshCycle::Outcome RefreshCycle::run(RefreshHost& host)
{
    if (m_running)
        return Outcome::AlreadyRunning;
    const RunningFlag running(m_running);

    m_desk.StepNo = QStringLiteral("1");
    if (!host.showSavedDataOnly()) {
        // Trade files, rates, deposits, roll-over and new clients come here.
        host.stopRefreshTimer();
        // Truncations, price gaps, positions, margins and the summary come here.
    }
    m_desk.StepNo = QStringLiteral("22");
    host.displayStoredData();
    return Outcome::Ran;
}
