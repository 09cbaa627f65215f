#include "riskdesk/countdown.h"

#include "foundation/rounding.h"

#include <cmath>

qint32 CountdownSeconds(double refTimeMinutes, bool ydkEdition, CountdownMoment moment)
{
    // The YDK edition swaps the first and the later intervals (60 and 10 times
    // the minutes); the parameter screen uses 60 for every edition.
    int factor = 60;
    if (moment == CountdownMoment::Startup)
        factor = ydkEdition ? 60 : 10;
    else if (moment == CountdownMoment::AfterCycle)
        factor = ydkEdition ? 10 : 60;
    return static_cast<qint32>(std::lround(rounding::halfToEven(refTimeMinutes * factor, 0)));
}

QString StartupCountdownText(qint32 seconds)
{
    return QStringLiteral("Next Data Refresh will start in: %1").arg(seconds);
}

QString TickCountdownText(qint32 seconds)
{
    return QStringLiteral("Next Import will start in: %1").arg(seconds);
}

QString AfterCycleCountdownText(qint32 seconds)
{
    return QStringLiteral("Data Refresh in: %1").arg(seconds);
}
