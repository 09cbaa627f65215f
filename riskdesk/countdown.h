#pragma once
#include <QString>
#include <QtGlobal>

// Where the refresh countdown is set; the factor on the interval depends on
// the moment and on the edition.
enum class CountdownMoment { Startup, AfterCycle, ParameterScreenExit };

// Seconds to count down from a refresh interval in minutes: the interval times
// the moment's factor, rounded to the nearest whole number, halves to even.
qint32 CountdownSeconds(double refTimeMinutes, bool ydkEdition, CountdownMoment moment);

// The seconds left until the next timer-driven refresh. Counts below zero
// while a cycle runs (or when the interval is 0); only the tick that reaches
// zero exactly starts a cycle.
class RefreshCountdown {
public:
    void set(qint32 seconds)
    {
        m_seconds = seconds;
        m_lastInterval = seconds;
    }
    // Back to the interval last set, when a new one cannot be read.
    void restartLastInterval() { m_seconds = m_lastInterval; }
    // One second gone; true when this tick brought the count to zero.
    bool tick()
    {
        --m_seconds;
        return m_seconds == 0;
    }
    qint32 value() const { return m_seconds; }

private:
    qint32 m_seconds = 0;
    qint32 m_lastInterval = 0;
};

// The countdown label's texts.
QString StartupCountdownText(qint32 seconds);    // end of the start-up
QString TickCountdownText(qint32 seconds);       // every tick
QString AfterCycleCountdownText(qint32 seconds); // count set again after a cycle
