#include "riskdesk/refreshcycle.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "daystart/depositstep.h"
#include "foundation/dberror.h"
#include "foundation/readhelpers.h"
#include "margin/marginpass.h"
#include "prices/rates/rateimports.h"
#include "riskdesk/cnewprices.h"
#include "foundation/context/desk.h"
#include "riskdesk/countdown.h"
#include "riskdesk/livemargin.h"
#include "riskdesk/netposition.h"
#include "riskdesk/newclients.h"
#include "riskdesk/pricegaps.h"
#include "riskdesk/rollover.h"
#include "riskdesk/tradesums.h"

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

bool yes(const QString& setting)
{
    return setting == QLatin1String("Y");
}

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

QString RefreshCycle::defaultLoaderFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/loader";
}

RefreshCycle::RefreshCycle(Con3& con, Desk& desk)
    : m_con(con)
    , m_desk(desk)
    , m_loaderFolder(defaultLoaderFolder())
{
}

RefreshCycle::Outcome RefreshCycle::run(RefreshHost& host)
{
    if (m_running)
        return Outcome::AlreadyRunning;
    const RunningFlag running(m_running);

    stopPoint();
    // Read beside the cycle's own work; the batches wait for their reads
    // before these go, errors and stops included.
    std::optional<margin::MarginPassInput> marginMasters;
    std::optional<std::array<ExchangeTradeStatus, 3>> tradeStatus;
    ReadHelpers::Batch marginPreload;
    ReadHelpers::Batch statusPreload;
    const CycleBoxes boxes = host.cycleBoxes();
    setStep("1");
    if (!host.showSavedDataOnly()) {
        importTradeFiles(host);
        stopPoint();
        importRates(host, boxes);
        stopPoint();
        refreshDeposits(host);
        stopPoint();
        rollOverExpiry(boxes);
        stopPoint();
        // What the margin pass reads besides the positions is read meanwhile
        // on a connection of its own, while the trades are summed (or, with
        // no side reader, while the prices and positions are built); nothing
        // the cycle writes from here on changes it. So is the trade status.
        const auto readMasters = [&marginMasters, in = marginSettings(boxes)](Con3& con, int) {
            marginMasters = margin::LoadMarginPassMasters(con, in.workDate, margin::loadScopeOf(in));
        };
        const bool preloadMasters = !boxes.ignoreMarginCalculation && (m_sideReader || m_helpers);
        // The new clients are added while the helpers sum the trades, which
        // read no client; the side reads start once they are in.
        const TradeSums trades = TradeSums::Collect(m_con, workDate(), m_helpers, TradeSums::kSlicedFrom, [&] {
            addClients(host, boxes);
            host.stopRefreshTimer();
            stopPoint();
            setStep("6");
            if (!m_sideReader)
                return;
            if (preloadMasters)
                marginPreload = m_sideReader->start(m_con.settings(), 1, readMasters);
            // A status that fails here is read again in its place, where
            // its error is reported under the display's step.
            statusPreload = m_sideReader->start(m_con.settings(), 1, [&tradeStatus](Con3& con, int) {
                try {
                    tradeStatus = ReadTradeStatus(con);
                } catch (const DbError&) {
                    tradeStatus.reset();
                }
            });
        });
        if (preloadMasters && !m_sideReader)
            marginPreload = m_helpers->start(m_con.settings(), 1, readMasters);
        fillPriceGaps(host, trades);
        stopPoint();
        buildPositions(boxes, trades);
        if (!boxes.ignoreMarginCalculation) {
            stopPoint();
            runMargins(host, boxes, marginPreload, marginMasters);
        }
        stopPoint();
        buildSummary(boxes);
    }
    stopPoint();
    // The display's tables are read here, off the window's thread; the
    // window only puts up what was read, beginning with the client grid.
    setStep("22");
    statusPreload.wait();
    // The helpers are idle by now: the display's reads beside the grid go to
    // them, or else to the side connection.
    const DisplayData display = ReadDisplay(m_con, host.displayRequest(),
                                            [this](const char* stepNo) { setStep(stepNo); }, tradeStatus,
                                            m_helpers && m_helpers->count() > 1 ? m_helpers : m_sideReader);
    setStep("22");
    host.displayStoredData(display);
    if (yes(m_desk.settings.BroadcastRates))
        host.showBroadcastTimes();
    return Outcome::Ran;
}

void RefreshCycle::setStep(const char* stepNo)
{
    m_desk.StepNo = QLatin1String(stepNo);
}

void RefreshCycle::stopPoint() const
{
    if (m_stop && m_stop->load())
        throw CycleStopped();
}

QDate RefreshCycle::workDate() const
{
    const auto date = dates::fromDmy(m_desk.WorkDate);
    if (!date)
        throw DbError(QStringLiteral("The working date %1 is not a date").arg(m_desk.WorkDate));
    return *date;
}

void RefreshCycle::importTradeFiles(RefreshHost& host)
{
    CaptureSettings settings = captureSettingsOf(m_desk, m_loaderFolder);
    // A trade file unchanged over a whole interval is written no further.
    // An interval that cannot be read leaves last lines waiting for their
    // line break; the window reports the interval itself after the cycle.
    try {
        settings.settleSeconds =
            CountdownSeconds(ReadRefTime(m_con), m_desk.edition.ydk, CountdownMoment::AfterCycle);
    } catch (const DbError&) {
        settings.settleSeconds = -1;
    }
    QDir().mkpath(m_loaderFolder);
    capture::ImportTradeFiles(
        m_con, settings, [this](const QString& stepNo) { m_desk.StepNo = stepNo; },
        [&host](const CaptureResult& result) { host.showCaptureResult(result); });
}

void RefreshCycle::importRates(RefreshHost& host, const CycleBoxes& boxes)
{
    const DeskSettings& s = m_desk.settings;
    prices::rates::RateSettings r;
    r.McxEnabled = s.McxEnabled;
    r.NcdexEnabled = s.NcdexEnabled;
    r.TavroEnabled = s.TavroEnabled;
    r.BroadcastRates = s.BroadcastRates;
    r.McxPriceMode = s.McxPriceMode;
    r.McxPriceFile = s.McxPriceFile;
    r.NcdexPriceFile = s.NcdexPriceFile;
    r.TavroPriceFile = s.TavroPriceFile;
    r.WorkDate = workDate();
    r.keldan = m_desk.edition.keldan;
    r.ignoreImports = boxes.ignoreImports;
    r.broadcastReading = boxes.broadcastReading;
    r.copyCnew = boxes.copyCnew;
    prices::rates::RateHooks hooks;
    hooks.onStep = [this](const QString& stepNo) { m_desk.StepNo = stepNo; };
    hooks.onMessage = [&host](const prices::rates::RateMessage& m) {
        host.showCycleMessage({CycleMessage::Icon::Information, m.title, m.text});
    };
    hooks.clearMarginStatus = [&host] { host.clearMarginStatusBox(); };
    hooks.copyCnewPrices = [this] { CopyCnewPrices(m_con); };
    prices::rates::ImportRates(m_con, r, *m_rateWorkbook, hooks);
}

void RefreshCycle::refreshDeposits(RefreshHost& host)
{
    if (m_desk.settings.ComLink.isEmpty() || !yes(m_desk.RealtimeFinancial))
        return;
    host.showMarginStatus(QStringLiteral("Financial Update..."));
    // From the back office: no file or layout, no margin, adjustment, cash
    // margin or securities accounts, nothing ignored, the ledger replaced.
    daystart::DepositStepDesk desk;
    desk.ComLink = m_desk.settings.ComLink;
    desk.LinkSchema = m_desk.LinkSchema;
    desk.SchemaOwner = m_desk.SchemaOwner;
    desk.WorkDate = workDate();
    daystart::DepositStepArgs args;
    args.FromBO = true;
    args.AppendOnly = QStringLiteral("N");
    daystart::DepositStepHooks hooks;
    hooks.Counter = [&host](const QString& count) { host.showMarginStatus(count); };
    hooks.StepNo = [this](const QString& stepNo) { m_desk.StepNo = stepNo; };
    const daystart::DepositStepResult result = daystart::ImportDeposits(m_con, desk, args, hooks);
    if (result.ok)
        return;
    host.showCycleMessage({CycleMessage::Icon::Information, QStringLiteral("Error"), result.error});
    host.showCycleMessage(
        {CycleMessage::Icon::Critical, QStringLiteral("Error"), QStringLiteral("Error during Financial Update")});
}

void RefreshCycle::rollOverExpiry(const CycleBoxes& boxes)
{
    // Runs under the step number in force after the rate and deposit steps.
    const DeskSettings& s = m_desk.settings;
    if (s.OldExpiry.isEmpty() || s.NewExpiry.isEmpty())
        return;
    RollOverExpiry(m_con, s.OldExpiry, s.NewExpiry, boxes.copyCnew);
}

void RefreshCycle::addClients(RefreshHost& host, const CycleBoxes& boxes)
{
    setStep("5");
    AddNewClients(m_con);
    if (!boxes.includeBranchCode)
        return;
    if (m_desk.settings.ComLink.isEmpty()) {
        host.showCycleMessage({CycleMessage::Icon::Information, QStringLiteral("Information"),
                               QStringLiteral("Branch codes were not copied: \"Include Branch Code\" is ticked but no "
                                              "back-office link is set in the parameters.")});
        return;
    }
    CopyBranchCodes(m_con, m_desk.settings.ComLink, m_desk.LinkSchema);
}

void RefreshCycle::fillPriceGaps(RefreshHost& host, const TradeSums& trades)
{
    FillPriceGaps(m_con, trades);
    const QList<MissingPrice> missing = MissingPrices(m_con, trades);
    if (missing.isEmpty() || host.showClosingRateEntry())
        return;
    host.showCycleMessage({CycleMessage::Icon::Information, QStringLiteral("Information"),
                           MissingPricesText(trades.day(), missing)});
}

void RefreshCycle::buildPositions(const CycleBoxes& boxes, const TradeSums& trades)
{
    NetPositionOptions o;
    o.excludeOpeningInAvgRate = boxes.excludeOpeningInAvgRate;
    o.includeTransactionTax = boxes.includeTransactionTax;
    o.addMarginOnNet = yes(m_desk.settings.AddMarginOnNet);
    o.chargeCtt = !(m_desk.edition.gorla || m_desk.edition.keldan);
    BuildNetPositions(m_con, trades, o, [this](const QString& stepNo) { m_desk.StepNo = stepNo; });
}

margin::MarginPassSettings RefreshCycle::marginSettings(const CycleBoxes& boxes) const
{
    const DeskSettings& s = m_desk.settings;
    margin::MarginPassSettings in;
    in.workDate = workDate();
    in.mcxNearExpiry = boxes.mcxNearExpiry;
    in.ncdexNearExpiry = boxes.ncdexNearExpiry;
    in.clientFilter = boxes.clientCode;
    in.groupFilter = boxes.group;
    in.considerSpreadBenefit = boxes.considerSpreadBenefit;
    in.expoMarginMode = s.ExpoMarginMode;
    in.ncdexSpread = s.NcdexSpread;
    in.divideBy = s.DivideBy;
    in.multiplyBy = s.MultiplyBy;
    in.keldanEdition = m_desk.edition.keldan;
    return in;
}

void RefreshCycle::runMargins(RefreshHost& host, const CycleBoxes& boxes, ReadHelpers::Batch& preload,
                              std::optional<margin::MarginPassInput>& masters)
{
    const margin::MarginPassSettings in = marginSettings(boxes);
    margin::MarginPassHooks hooks;
    hooks.step = [this](const QString& stepNo) { m_desk.StepNo = stepNo; };
    // Between clients the pass holds nothing open: a stop may end it there.
    hooks.clientStarted = [this, &host](const QString& client) {
        stopPoint();
        host.showProgress(QStringLiteral("Calculating Data : ") + client);
    };
    setStep("8");
    preload.wait();
    const margin::MarginPassResult result =
        masters ? margin::RunMarginPass(m_con, in, hooks, std::move(*masters), m_helpers ? m_helpers->count() : 1)
                : margin::RunMarginPass(m_con, in, hooks);
    showNewNotices(host, result.notices);
}

void RefreshCycle::showNewNotices(RefreshHost& host, const QStringList& notices)
{
    // The same settings are read around at every refresh: each is said once a
    // session, not once a minute.
    for (const QString& notice : notices) {
        if (m_shownNotices.contains(notice))
            continue;
        m_shownNotices.insert(notice);
        host.showCycleMessage({CycleMessage::Icon::Information, QStringLiteral("Information"), notice});
    }
}

void RefreshCycle::buildSummary(const CycleBoxes& boxes)
{
    setStep("21");
    ClientSummaryOptions o;
    o.clientCode = boxes.clientCode;
    o.activeClientsOnly = boxes.activeClientsOnly;
    o.edition = m_desk.edition;
    BuildLiveMarginAndSummary(m_con, o, m_helpers);
}
