/*
 * Checks FeederLauncher against real child processes. A small shell script in a temporary
 * directory writes down its first argument and its process id, and the test reads both files back.
 * The child writes them in its own time, so they are polled for instead of read once.
 */
#include "riskdesk/feeder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// A stand-in feeder: notes its argument and its process id, then waits.
QString writeFeeder(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("feeder.sh");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The file names carry no directory, so they turn up beside the script only when it is started
    // with that folder as its working directory. exec turns the shell into sleep, so the id from
    // $$ stays that of the live process.
    f.write("#!/bin/sh\necho \"$1\" > args.txt\necho $$ > pid.txt\nexec sleep 60\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString waitForFile(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(f.readAll()).trimmed();
            // The shell creates the file before echo fills it, so an empty one counts as not
            // written yet.
            if (!text.isEmpty())
                return text;
        }
        QThread::msleep(20);
    }
    return {};
}

bool processAlive(qint64 pid)
{
    // Signal 0 delivers nothing and just tests whether the process exists. An ended child nobody
    // has waited for still exists, so the launcher must also reap it.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

} // namespace

TEST(Feeder, StartsOneInstanceWithLive)
{
    QTemporaryDir dir;
    const QString program = writeFeeder(dir);
    qint64 pid = 0;
    {
        FeederLauncher feeder;
        EXPECT_EQ(feeder.start(program), FeederLauncher::Result::Started);
        EXPECT_EQ(feeder.start(program), FeederLauncher::Result::AlreadyRunning);
        EXPECT_EQ(waitForFile(dir.filePath("args.txt")), "live");
        pid = waitForFile(dir.filePath("pid.txt")).toLongLong();
        // Stops here on a missing id: kill with 0 would address the test's own process group.
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(processAlive(pid));
    }
    // The feeder ends with the desk that started it.
    EXPECT_FALSE(processAlive(pid));
}

TEST(Feeder, OnlyAConfiguredAbsoluteProgramStarts)
{
    QTemporaryDir dir;
    const QString program = writeFeeder(dir);
    FeederLauncher feeder;
    EXPECT_EQ(feeder.start(QString()), FeederLauncher::Result::NotConfigured);
    EXPECT_EQ(feeder.start("feeder.sh"), FeederLauncher::Result::NotConfigured);
    EXPECT_EQ(feeder.start(dir.filePath("missing")), FeederLauncher::Result::NotConfigured);
    EXPECT_EQ(feeder.start(dir.path()), FeederLauncher::Result::NotConfigured);

    // Without the execute bit the path is still an absolute, existing file, so it passes as
    // configured and fails only at the start.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(feeder.start(program), FeederLauncher::Result::FailedToStart);
    EXPECT_FALSE(feeder.error().isEmpty());
    EXPECT_FALSE(feeder.isRunning());
}
