#include "riskdesk/refreshcycle.h"

#include "foundation/dates.h"
#include "riskdesk/desk.h"

#include <QDir>
#include <QStandardPaths>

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

CaptureSettings captureSettingsOf(const Desk& desk, const QString& loaderFolder)
{
    const DeskSettings& s = desk.settings;
    CaptureSettings c;
    c.McxTradeFile = s.McxTradeFile;
    c.NcdexTradeFile = s.NcdexTradeFile;
    c.TavroTradeFile = s.TavroTradeFile;
    c.McxEnabled = s.McxEnabled;
    c.NcdexEnabled = s.NcdexEnabled;
    c.TavroEnabled = s.TavroEnabled;
    c.McxOtherFormat = s.McxOtherFormat;
    c.McxMemberId = s.McxMemberId;
    c.NcdexMemberId = s.NcdexMemberId;
    c.ProCode = s.ProCode;
    c.CtclIdFlag = s.CtclIdFlag;
    c.CompanyName = desk.CompanyName;
    c.WorkDate = dates::fromDmy(desk.WorkDate).value_or(QDate());
    c.userIdImport = s.UserIdWiseImport;
    c.loaderFolder = loaderFolder;
    return c;
}

RefreshCycle::RefreshCycle(Con3& con, Desk& desk)
    : m_con(con)
    , m_desk(desk)
    , m_loaderFolder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/loader")
{
}

RefreshCycle::Outcome RefreshCycle::run(RefreshHost& host)
{
    if (m_running)
        return Outcome::AlreadyRunning;
    const RunningFlag running(m_running);

    m_desk.StepNo = QStringLiteral("1");
    if (!host.showSavedDataOnly()) {
        importTradeFiles(host);
        // Rates, deposits, roll-over and new clients come here.
        host.stopRefreshTimer();
        // Truncations, price gaps, positions, margins and the summary come here.
    }
    m_desk.StepNo = QStringLiteral("22");
    host.displayStoredData();
    return Outcome::Ran;
}

void RefreshCycle::importTradeFiles(RefreshHost& host)
{
    const CaptureSettings settings = captureSettingsOf(m_desk, m_loaderFolder);
    QDir().mkpath(m_loaderFolder);
    capture::ImportTradeFiles(
        m_con, settings, [this](const QString& stepNo) { m_desk.StepNo = stepNo; },
        [&host](const CaptureResult& result) { host.showCaptureResult(result); });
}
