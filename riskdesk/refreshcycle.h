#pragma once
#include "capture/capture.h"

#include <QString>

class Con3;
struct Desk;

// What the refresh cycle needs of the window that runs it: the boxes that
// choose its steps, its timer and its display. The main window implements it;
// tests give their own.
class RefreshHost {
public:
    virtual ~RefreshHost() = default;
    // "Show Saved Data Only": only the display runs.
    virtual bool showSavedDataOnly() const = 0;
    // Stops the refresh timer once the import steps are done.
    virtual void stopRefreshTimer() = 0;
    // Redraws the window from the stored tables (client grid, totals, panels).
    virtual void displayStoredData() = 0;
    // Shows what a trade-file reader has to say (its box, the missing contracts).
    virtual void showCaptureResult(const CaptureResult& result) = 0;
};

// The trade readers' view of the desk's settings and working date.
CaptureSettings captureSettingsOf(const Desk& desk, const QString& loaderFolder);

// One refresh: the steps that read the trade files and prices, rebuild
// positions, margins and the client summary, then the display. Runs on the
// user-interface thread; the window may handle events while it runs, so a
// second run asked for meanwhile does not start.
class RefreshCycle {
public:
    enum class Outcome { Ran, AlreadyRunning };

    RefreshCycle(Con3& con, Desk& desk);

    // Runs one cycle to its end. Errors are thrown (DbError) with desk.StepNo
    // naming the step under way; the caller shows them and restarts the timer.
    Outcome run(RefreshHost& host);
    bool isRunning() const { return m_running; }
    // Where the bulk loader writes its control file and log.
    void setLoaderFolder(const QString& folder) { m_loaderFolder = folder; }

private:
    void importTradeFiles(RefreshHost& host);

    Con3& m_con;
    Desk& m_desk;
    QString m_loaderFolder;
    bool m_running = false;
};
