#pragma once
#include "foundation/connectionsettings.h"
#include "foundation/context/desk.h"
#include "riskdesk/refreshcycle.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>

namespace prices::rates {
class LiveRateWorkbook;
}

// How a cycle run by the worker ended.
struct CycleEnd {
    enum class Kind { Ran, Failed, Stopped };
    Kind kind = Kind::Ran;
    QString stepNo; // the step under way at the end
    QString error;  // for Failed
};
Q_DECLARE_METATYPE(CycleEnd)

// Runs refresh cycles on a thread of their own, over a connection of their
// own that the thread opens with the window's settings at its first cycle
// and keeps. The window's thread is never held: what the cycle asks of the
// window (RefreshHost) is carried to the window's thread and, where the
// cycle needs the answer or the window must act before the cycle goes on
// (boxes, forms, the display), waited for by the worker. An exception thrown
// by the window's side comes back to the cycle.
//
// The object itself belongs to the window's thread: start, stop and ended()
// are the window's.
class CycleWorker : public QObject {
    Q_OBJECT
public:
    // `windowDesk` is the window's own Desk: its step number follows the
    // cycle's at every call to the window and comes back from it, as if the
    // two shared one.
    explicit CycleWorker(Desk& windowDesk, QObject* parent = nullptr);
    // Asks a running cycle to stop and waits for it (after its current step).
    ~CycleWorker() override;

    // Where the bulk loader writes; the live-rate workbook the cycles read.
    void setLoaderFolder(const QString& folder);
    void setRateWorkbook(prices::rates::LiveRateWorkbook* workbook);

    // Starts a cycle over the desk's values as they stand now, on a
    // connection with `connection`'s settings, asking `window` (an object of
    // the window's thread) what it needs. False when one is under way.
    bool start(const ConnectionSettings& connection, RefreshHost& window);
    // Has the worker open the connections its cycles use, with
    // `connection`'s settings, while the window goes on: the first cycle
    // then finds them open. One that fails to open is opened again by the
    // cycle, which reports its error.
    void prepare(const ConnectionSettings& connection);
    bool isRunning() const { return m_running; }
    // True while the window answers a call of the cycle (a box, a form, the
    // display): the cycle waits then and holds nothing open.
    bool waitingOnWindow() const { return m_windowCalls > 0; }
    // The cycle ends after the step under way; what it asks of the window
    // from now on is not shown. ended() reports Stopped.
    void requestStop();

Q_SIGNALS:
    // On the window's thread, once a started cycle has ended.
    void ended(const CycleEnd& end);

private:
    class Runner;
    class WindowSide;

    Desk& m_windowDesk;
    QString m_loaderFolder;
    prices::rates::LiveRateWorkbook* m_rateWorkbook = nullptr;
    QThread m_thread;
    Runner* m_runner = nullptr;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_running{false};
    std::atomic_int m_windowCalls{0};
};
