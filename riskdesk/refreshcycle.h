#pragma once
#include "capture/capture.h"
#include "foundation/readhelpers.h"
#include "margin/marginpass.h"
#include "prices/rates/liveworkbook.h"
#include "riskdesk/cycleboxes.h"
#include "riskdesk/display.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <optional>

class Con3;
class TradeSums;
struct Desk;

// A box the cycle shows, after which it goes on.
struct CycleMessage {
    enum class Icon { Information, Warning, Critical };
    Icon icon = Icon::Information;
    QString title;
    QString text;
};

// What the refresh cycle needs of the window that runs it: the boxes that
// choose its steps, its timer, its boxes and forms, and its display. The main
// window implements it; tests give their own.
class RefreshHost {
public:
    virtual ~RefreshHost() = default;
    // "Show Saved Data Only": only the display runs.
    virtual bool showSavedDataOnly() const = 0;
    // The boxes that choose the steps, read once as the cycle starts.
    virtual CycleBoxes cycleBoxes() const = 0;
    // Stops the refresh timer once the import steps are done.
    virtual void stopRefreshTimer() = 0;
    // What the display is to read, from the window's boxes as they stand.
    virtual DisplayRequest displayRequest() const { return {}; }
    // Redraws the window (client grid, totals, panels) from what the cycle
    // read of the stored tables for it.
    virtual void displayStoredData(const DisplayData& data) = 0;
    // Shows what a trade-file reader has to say (its box, the missing contracts).
    virtual void showCaptureResult(const CaptureResult& result) = 0;
    // Shows a box and returns once the user has closed it.
    virtual void showCycleMessage(const CycleMessage& message) = 0;
    // Shows the closing-rate entry form modally, listing the contracts traded
    // on the working date still without a price, and returns once it is
    // closed. False when the desk has no such form to show.
    virtual bool showClosingRateEntry() = 0;
    // The progress label ("Calculating Data : " and the client).
    virtual void showProgress(const QString& /*text*/) {}
    // The "Margin Status" label ("Financial Update..." and the deposit count).
    virtual void showMarginStatus(const QString& /*text*/) {}
    // Empties the client box beside "Margin Status" (before a broadcast rate read).
    virtual void clearMarginStatusBox() {}
    // The times of the last broadcast ticks, shown when rates come from the
    // broadcast tables.
    virtual void showBroadcastTimes() {}
};

// The trade readers' view of the desk's settings and working date.
CaptureSettings captureSettingsOf(const Desk& desk, const QString& loaderFolder);

// Thrown out of a cycle that was asked to stop, at the first step boundary
// it reaches: what it wrote so far is whole, and nothing is to be shown.
class CycleStopped : public std::exception {
public:
    const char* what() const noexcept override { return "The refresh was stopped"; }
};

// One refresh: the steps that read the trade files and prices, rebuild
// positions, margins and the client summary, then the display. Runs on the
// thread that owns `con` (the desk runs it on a worker of its own, see
// CycleWorker); a second run asked for while one is under way does not start.
//
// Each table the cycle rebuilds (NETPOS, SYMBOLMARGIN, LIVEMARGIN with
// CLIENT_SUMM) is emptied and refilled in one transaction, so a desk sharing
// the database never reads it half-built and a failed or stopped cycle leaves
// the last complete one. No transaction spans two steps or a call to the
// host: the closing-rate form would otherwise hold the database's write lock
// while the user types.
class RefreshCycle {
public:
    enum class Outcome { Ran, AlreadyRunning };

    RefreshCycle(Con3& con, Desk& desk);

    // Runs one cycle to its end. Errors are thrown (DbError) with desk.StepNo
    // naming the step under way; the caller shows them and restarts the timer.
    // A stop asked for through setStopFlag ends it with CycleStopped.
    Outcome run(RefreshHost& host);
    bool isRunning() const { return m_running; }
    // Where the bulk loader writes its control file and log, unless told.
    static QString defaultLoaderFolder();
    void setLoaderFolder(const QString& folder) { m_loaderFolder = folder; }
    // The live-rate workbook the window attached at start-up; without one the
    // cycle reads through an unattached one of its own.
    void setRateWorkbook(prices::rates::LiveRateWorkbook* workbook)
    {
        m_rateWorkbook = workbook ? workbook : &m_ownRateWorkbook;
    }
    // Set (from any thread) when the cycle must end after the step under way.
    void setStopFlag(const std::atomic_bool* stop) { m_stop = stop; }
    // Connections of their own on which the cycle reads at once what it can
    // read apart (a day's trade sums in slices); without them it reads alone.
    void setReadHelpers(ReadHelpers* helpers) { m_helpers = helpers; }
    // A connection of its own for what only the stored trades and masters
    // decide (the margin pass's masters, the trade status), read while the
    // trades are summed; without it the masters are read on a read helper
    // once the sums are done, and the status with the display.
    void setSideReader(ReadHelpers* reader) { m_sideReader = reader; }

private:
    void setStep(const char* stepNo);
    // Between steps: throws CycleStopped once a stop was asked for.
    void stopPoint() const;
    QDate workDate() const;
    void importTradeFiles(RefreshHost& host);
    void importRates(RefreshHost& host, const CycleBoxes& boxes);
    void refreshDeposits(RefreshHost& host);
    void rollOverExpiry(const CycleBoxes& boxes);
    void addClients(RefreshHost& host, const CycleBoxes& boxes);
    void fillPriceGaps(RefreshHost& host, const TradeSums& trades);
    void buildPositions(const CycleBoxes& boxes, const TradeSums& trades);
    margin::MarginPassSettings marginSettings(const CycleBoxes& boxes) const;
    // The margin pass, over what `preload` read beforehand into `masters`
    // when it did.
    void runMargins(RefreshHost& host, const CycleBoxes& boxes, ReadHelpers::Batch& preload,
                    std::optional<margin::MarginPassInput>& masters);
    void showNewNotices(RefreshHost& host, const QStringList& notices);
    void buildSummary(const CycleBoxes& boxes);

    Con3& m_con;
    Desk& m_desk;
    QString m_loaderFolder;
    prices::rates::LiveRateWorkbook m_ownRateWorkbook;
    prices::rates::LiveRateWorkbook* m_rateWorkbook = &m_ownRateWorkbook;
    QSet<QString> m_shownNotices;
    const std::atomic_bool* m_stop = nullptr;
    ReadHelpers* m_helpers = nullptr;
    ReadHelpers* m_sideReader = nullptr;
    bool m_running = false;
};
