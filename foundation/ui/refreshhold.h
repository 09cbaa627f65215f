#pragma once
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QWidget;

// Holds the main window's refresh timer still while a screen writes and
// while its boxes are up, and starts it again afterwards only if it was
// running. Holds nest: only the outermost restarts the timer.
class RefreshHold {
public:
    explicit RefreshHold(QTimer* timer)
        : m_timer(timer)
        , m_wasRunning(timer && timer->isActive())
    {
        if (m_timer)
            m_timer->stop();
    }
    ~RefreshHold()
    {
        if (m_timer && m_wasRunning)
            m_timer->start();
    }
    RefreshHold(const RefreshHold&) = delete;
    RefreshHold& operator=(const RefreshHold&) = delete;

private:
    QPointer<QTimer> m_timer;
    bool m_wasRunning;
};

// The main window's refresh as a screen that writes sees it: the timer to
// hold and whether a cycle is under way now. The cycle lets the window
// handle events between clients, so a button can be pressed mid-cycle.
struct DeskRefresh {
    DeskRefresh(QTimer* refreshTimer = nullptr, std::function<bool()> isCycleRunning = {})
        : timer(refreshTimer), cycleRunning(std::move(isCycleRunning))
    {
    }
    QPointer<QTimer> timer;
    std::function<bool()> cycleRunning; // unset: no cycle to wait for
};

// Holds the refresh for a write. While a cycle is under way it holds
// nothing, tells the user to `retry` again once the cycle has finished and
// gives none: the caller must not write.
std::optional<RefreshHold> holdRefreshForWrite(QWidget* parent, const DeskRefresh& refresh, const QString& retry);
