/*
 * Keeps at most one child process in m_process and lets its state decide whether a start or a stop
 * has anything to do.
 */
#include "riskdesk/feeder.h"

#include <QFileInfo>
#include <QProcess>

FeederLauncher::FeederLauncher(QObject* parent)
    : QObject(parent)
{
}

FeederLauncher::~FeederLauncher()
{
    if (!isRunning())
        return;
    // Asks the feeder to close before killing it; the two waits can hold up the destructor for
    // about 4 seconds in all.
    m_process->terminate();
    if (!m_process->waitForFinished(3000))
        m_process->kill();
    m_process->waitForFinished(1000);
}

bool FeederLauncher::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

FeederLauncher::Result FeederLauncher::start(const QString& programPath)
{
    m_error.clear();
    if (isRunning())
        return Result::AlreadyRunning;
    const QFileInfo program(programPath);
    if (programPath.isEmpty() || !program.isAbsolute() || !program.isFile())
        return Result::NotConfigured;

    // The old process has ended by now, or there was none, and deleting a null pointer does
    // nothing.
    delete m_process;
    m_process = new QProcess(this);
    m_process->setProgram(program.absoluteFilePath());
    m_process->setArguments({QStringLiteral("live")});
    m_process->setWorkingDirectory(program.absolutePath());
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start();
    if (!m_process->waitForStarted(5000)) {
        m_error = m_process->errorString();
        return Result::FailedToStart;
    }
    return Result::Started;
}
