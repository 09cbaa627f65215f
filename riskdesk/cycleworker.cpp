#include "riskdesk/cycleworker.h"

#include "foundation/con3.h"
#include "foundation/readhelpers.h"

#include <QMutex>
#include <QSemaphore>
#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>

namespace {

// How long the worker waits for the window's answer before it looks again
// whether it was asked to stop.
constexpr int kStopCheckMs = 25;

// One call carried to the window's thread and its answer.
template <class R>
struct WindowCall {
    QSemaphore done;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    QString stepAfter;    // the window's step number once it has answered
    bool skipped = false; // a stop came first: the window was not asked
};

// The latest text of a label the cycle keeps changing (a client of the margin
// pass after another): the window shows the latest, once per time it gets
// round to it, not every one.
struct LatestText {
    QMutex mutex;
    QString text;
    bool posted = false;
};

} // namespace

// The worker thread's side: its connection, its copy of the desk's values
// and the cycle, which keeps what it learns from one run to the next.
class CycleWorker::Runner : public QObject {
public:
    explicit Runner(CycleWorker& worker)
        : m_worker(worker)
        , m_helpers(std::clamp(int(std::thread::hardware_concurrency()), 1, 4))
        , m_cycle(m_con, m_desk)
    {
        m_cycle.setStopFlag(&worker.m_stop);
        m_cycle.setReadHelpers(&m_helpers);
        m_cycle.setSideReader(&m_sideReader);
    }
    // Runs on the worker thread, as the thread ends: the connection is its.
    ~Runner() override { m_con.close(); }

    struct Job {
        Desk desk;
        ConnectionSettings connection;
        RefreshHost* window = nullptr;
        QString loaderFolder;
        prices::rates::LiveRateWorkbook* rateWorkbook = nullptr;
    };

    void run(const Job& job);
    // Opens the connections ahead of the first cycle (CycleWorker::prepare).
    void prepare(const ConnectionSettings& connection);

private:
    // Opens this thread's connection with `connection`'s settings, unless
    // it is open with them. Throws DbError.
    void openOwn(const ConnectionSettings& connection);

    CycleWorker& m_worker;
    Con3 m_con;
    ReadHelpers m_helpers;
    ReadHelpers m_sideReader{1};
    // The helpers' connections being opened by prepare(): opened again, and
    // their errors reported, by the first cycle's tasks.
    ReadHelpers::Batch m_helpersOpening;
    ReadHelpers::Batch m_sideReaderOpening;
    std::optional<ConnectionSettings> m_openedWith;
    Desk m_desk;
    RefreshCycle m_cycle;
};

// The window as the cycle sees it from the worker thread.
class CycleWorker::WindowSide final : public RefreshHost {
public:
    WindowSide(CycleWorker& worker, RefreshHost& window, Desk& cycleDesk)
        : m_worker(worker)
        , m_window(window)
        , m_desk(cycleDesk)
    {
    }

    bool showSavedDataOnly() const override { return forward(&RefreshHost::showSavedDataOnly); }
    CycleBoxes cycleBoxes() const override { return forward(&RefreshHost::cycleBoxes); }
    void stopRefreshTimer() override { forward(&RefreshHost::stopRefreshTimer); }
    DisplayRequest displayRequest() const override { return forward(&RefreshHost::displayRequest); }
    void displayStoredData(const DisplayData& data) override { forward(&RefreshHost::displayStoredData, data); }
    void showCaptureResult(const CaptureResult& result) override { forward(&RefreshHost::showCaptureResult, result); }
    void showCycleMessage(const CycleMessage& message) override { forward(&RefreshHost::showCycleMessage, message); }
    bool showClosingRateEntry() override { return forward(&RefreshHost::showClosingRateEntry); }
    void clearMarginStatusBox() override { forward(&RefreshHost::clearMarginStatusBox); }
    void showBroadcastTimes() override { forward(&RefreshHost::showBroadcastTimes); }
    void showProgress(const QString& text) override
    {
        tellLatest(m_progress, text, &RefreshHost::showProgress);
    }
    void showMarginStatus(const QString& text) override
    {
        tellLatest(m_marginStatus, text, &RefreshHost::showMarginStatus);
    }

private:
    // The window's own `method`, run on its thread with copies of `args`.
    template <class R, class... Params, class... Args>
    R forward(R (RefreshHost::*method)(Params...), const Args&... args) const
    {
        return ask([w = &m_window, method, args...] { return (w->*method)(args...); });
    }
    template <class R>
    R forward(R (RefreshHost::*method)() const) const
    {
        return ask([w = &m_window, method] { return (w->*method)(); });
    }

    // Runs `f` on the window's thread and waits for it, carrying the step
    // number there and back. A stop asked for meanwhile ends the wait.
    template <class F>
    auto ask(F f) const -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        if (m_worker.m_stop)
            throw CycleStopped();
        auto call = std::make_shared<WindowCall<R>>();
        CycleWorker* worker = &m_worker;
        QMetaObject::invokeMethod(
            worker,
            [call, f, worker, step = m_desk.StepNo]() mutable {
                if (worker->m_stop) {
                    call->skipped = true;
                    call->done.release();
                    return;
                }
                worker->m_windowDesk.StepNo = step;
                ++worker->m_windowCalls;
                try {
                    if constexpr (std::is_void_v<R>)
                        f();
                    else
                        call->value = f();
                } catch (...) {
                    call->error = std::current_exception();
                }
                --worker->m_windowCalls;
                call->stepAfter = worker->m_windowDesk.StepNo;
                call->done.release();
            },
            Qt::QueuedConnection);
        while (!call->done.tryAcquire(1, kStopCheckMs)) {
            if (m_worker.m_stop)
                throw CycleStopped();
        }
        if (call->skipped)
            throw CycleStopped();
        m_desk.StepNo = call->stepAfter;
        if (call->error)
            std::rethrow_exception(call->error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*call->value);
    }

    // Shows `text` through `show` on the window's thread without waiting.
    void tellLatest(const std::shared_ptr<LatestText>& latest, const QString& text,
                    void (RefreshHost::*show)(const QString&))
    {
        {
            const QMutexLocker lock(&latest->mutex);
            latest->text = text;
            if (latest->posted)
                return;
            latest->posted = true;
        }
        CycleWorker* worker = &m_worker;
        QMetaObject::invokeMethod(
            worker,
            [latest, worker, w = &m_window, show] {
                QString shown;
                {
                    const QMutexLocker lock(&latest->mutex);
                    shown = latest->text;
                    latest->posted = false;
                }
                if (!worker->m_stop)
                    (w->*show)(shown);
            },
            Qt::QueuedConnection);
    }

    CycleWorker& m_worker;
    RefreshHost& m_window;
    Desk& m_desk;
    std::shared_ptr<LatestText> m_progress = std::make_shared<LatestText>();
    std::shared_ptr<LatestText> m_marginStatus = std::make_shared<LatestText>();
};

void CycleWorker::Runner::run(const Job& job)
{
    m_desk = job.desk;
    m_desk.StepNo = QStringLiteral("1");
    m_cycle.setLoaderFolder(job.loaderFolder);
    m_cycle.setRateWorkbook(job.rateWorkbook);
    WindowSide window(m_worker, *job.window, m_desk);
    CycleEnd end;
    // The helpers open their connections while this one opens and the cycle
    // reads its first rows: the first cycle would otherwise wait for them
    // where it hands them the trades.
    const ReadHelpers::Batch helpersOpen = m_helpers.openConnections(job.connection);
    const ReadHelpers::Batch sideReaderOpen = m_sideReader.openConnections(job.connection);
    try {
        openOwn(job.connection);
        m_cycle.run(window);
    } catch (const CycleStopped&) {
        end.kind = CycleEnd::Kind::Stopped;
    } catch (const DbError& e) {
        end.kind = CycleEnd::Kind::Failed;
        end.error = e.message();
    } catch (const std::exception& e) {
        end.kind = CycleEnd::Kind::Failed;
        end.error = QString::fromLocal8Bit(e.what());
    }
    // A failure the window's side raised after a stop is no failure to show.
    if (end.kind == CycleEnd::Kind::Failed && m_worker.m_stop)
        end.kind = CycleEnd::Kind::Stopped;
    end.stepNo = m_desk.StepNo;
    CycleWorker* worker = &m_worker;
    m_worker.m_running = false;
    QMetaObject::invokeMethod(worker, [worker, end] { Q_EMIT worker->ended(end); }, Qt::QueuedConnection);
}

void CycleWorker::Runner::openOwn(const ConnectionSettings& connection)
{
    if (m_con.isOpen() && m_openedWith == connection)
        return;
    m_openedWith.reset();
    m_con.open(connection);
    m_openedWith = connection;
}

void CycleWorker::Runner::prepare(const ConnectionSettings& connection)
{
    m_helpersOpening = m_helpers.openConnections(connection);
    m_sideReaderOpening = m_sideReader.openConnections(connection);
    try {
        openOwn(connection);
    } catch (const DbError&) {
        // The cycle opens it again and reports the error as its own.
    }
}

CycleWorker::CycleWorker(Desk& windowDesk, QObject* parent)
    : QObject(parent)
    , m_windowDesk(windowDesk)
    , m_loaderFolder(RefreshCycle::defaultLoaderFolder())
{
    qRegisterMetaType<CycleEnd>();
    m_thread.setObjectName(QStringLiteral("refresh cycle"));
    m_runner = new Runner(*this);
    m_runner->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_runner, &QObject::deleteLater);
    m_thread.start();
}

CycleWorker::~CycleWorker()
{
    requestStop();
    m_thread.quit();
    m_thread.wait();
}

void CycleWorker::setLoaderFolder(const QString& folder)
{
    m_loaderFolder = folder;
}

void CycleWorker::setRateWorkbook(prices::rates::LiveRateWorkbook* workbook)
{
    m_rateWorkbook = workbook;
}

bool CycleWorker::start(const ConnectionSettings& connection, RefreshHost& window)
{
    if (m_running)
        return false;
    m_stop = false;
    m_running = true;
    Runner::Job job{m_windowDesk, connection, &window, m_loaderFolder, m_rateWorkbook};
    QMetaObject::invokeMethod(m_runner, [runner = m_runner, job] { runner->run(job); }, Qt::QueuedConnection);
    return true;
}

void CycleWorker::prepare(const ConnectionSettings& connection)
{
    QMetaObject::invokeMethod(m_runner, [runner = m_runner, connection] { runner->prepare(connection); },
                              Qt::QueuedConnection);
}

void CycleWorker::requestStop()
{
    m_stop = true;
}
