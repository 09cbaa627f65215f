#pragma once
#include "riskdesk/ui/mainwindow.h"

#include <QEventLoop>
#include <QTimer>

// Handles the window's events until the refresh cycle it runs on its worker
// has ended and the window has handled the end; true when it did in time.
inline bool finishCycle(Main& window, int ms = 120000)
{
    if (!window.refreshCycleRunning())
        return true;
    QEventLoop loop;
    QObject::connect(&window, &Main::refreshCycleEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return !window.refreshCycleRunning();
}

// A refresh asked for by "Show" (Command1), run to its end.
inline bool refreshNow(Main& window)
{
    window.Command1_Click();
    return finishCycle(window);
}
