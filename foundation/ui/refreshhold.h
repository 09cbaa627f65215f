#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QWidget;

// Where the refresh cycle and the screens' writes take turns, on the
// window's thread: a cycle does not start while a write is under way (it is
// due once the last one ends), and a write does not start while a cycle
// writes (holdRefreshForWrite refuses it).
class RefreshGate : public QObject {
    Q_OBJECT
public:
    explicit RefreshGate(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // The cycle's turn. False while a cycle runs, or while a write is under
    // way: cycleDue() then asks for the cycle once the last write has ended.
    bool beginCycle();
    void endCycle() { m_cycle = false; }
    bool cycleRunning() const { return m_cycle; }

    // A write's turn; writes nest.
    void beginWrite() { ++m_writes; }
    void endWrite();
    bool writing() const { return m_writes > 0; }

Q_SIGNALS:
    // A cycle asked for during a write may start now.
    void cycleDue();

private:
    bool m_cycle = false;
    int m_writes = 0;
    bool m_cycleAsked = false;
};

// Holds the main window's refresh timer still while a screen writes and
// while its boxes are up, and starts it again afterwards only if it was
// running; with a gate, the write also keeps a cycle from starting. Holds
// nest: only the outermost restarts the timer.
class RefreshHold {
public:
    explicit RefreshHold(QTimer* timer, RefreshGate* gate = nullptr)
        : m_timer(timer)
        , m_gate(gate)
        , m_wasRunning(timer && timer->isActive())
    {
        if (m_timer)
            m_timer->stop();
        if (m_gate)
            m_gate->beginWrite();
    }
    ~RefreshHold()
    {
        if (m_timer && m_wasRunning)
            m_timer->start();
        if (m_gate)
            m_gate->endWrite();
    }
    RefreshHold(const RefreshHold&) = delete;
    RefreshHold& operator=(const RefreshHold&) = delete;

private:
    QPointer<QTimer> m_timer;
    QPointer<RefreshGate> m_gate;
    bool m_wasRunning;
};

// The main window's refresh as a screen that writes sees it: the timer to
// hold, whether the cycle is writing now, and the gate a write passes.
struct DeskRefresh {
    DeskRefresh(QTimer* refreshTimer = nullptr, std::function<bool()> isCycleWriting = {}, RefreshGate* writeGate = nullptr)
        : timer(refreshTimer), cycleRunning(std::move(isCycleWriting)), gate(writeGate)
    {
    }
    QPointer<QTimer> timer;
    std::function<bool()> cycleRunning; // unset: no cycle to wait for
    QPointer<RefreshGate> gate;
};

// The one guard of every write a screen or command makes. While a cycle is
// writing it holds nothing, tells the user "A refresh is under way: `retry`
// again when it has finished." and gives none: the caller must not write.
// Otherwise it holds the refresh until the hold is dropped.
std::optional<RefreshHold> holdRefreshForWrite(QWidget* parent, const DeskRefresh& refresh, const QString& retry);
