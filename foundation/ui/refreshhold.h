#pragma once
#include <QPointer>
#include <QTimer>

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
