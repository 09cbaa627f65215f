// The backup of a generated broker's day (5,000 clients, 1,000 contracts,
// 500,000 trades) on SQLite: the desk's backup (online backup API, written
// under a temporary name and renamed, with its logs) beside the SQLite
// shell's own `.backup` of the same file, in turns, each repetition paired.
// Goal: at most 1.5 times the shell's time.
#include "bench/support/benchsupport.h"
#include "masters/databasebackup.h"
#include "tools/brokerday/brokerday.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class Day : public benchsupport::TempDesk {
public:
    Day()
        : TempDesk(QStringLiteral("bench_backup"))
    {
        const brokerday::Counts n = brokerday::fill(con, brokerday::BrokerDay{});
        // The file size is read after the fill and given in decimal megabytes, 1,000,000 bytes
        // each.
        std::printf("generated day: %lld clients, %lld contracts, %lld trades, file %.1f MB\n", n.clients,
                    n.contracts, n.trades, double(QFile(path("desk.db")).size()) / 1e6);
    }
};

Day& day()
{
    return benchsupport::keptDesk<Day>(benchsupport::Engine::Sqlite, [] { return std::make_unique<Day>(); });
}

// Returns the seconds the desk's backup took, or -1 if it did not report success. ok is read as
// soon as start() returns, so only a finished signal emitted by then counts.
double deskBackup(Day& d)
{
    masters::DatabaseBackup backup(d.con);
    bool ok = false;
    QElapsedTimer t;
    t.start();
    QObject::connect(&backup, &masters::DatabaseBackup::finished, [&ok](bool result, const QString&) { ok = result; });
    backup.start(d.dir().path(), QStringLiteral("desk_copy"));
    const double seconds = benchsupport::secondsOf(t);
    return ok ? seconds : -1;
}

double shellBackup(Day& d)
{
    const QString target = d.path(QStringLiteral("shell_copy.dat"));
    // The copy left by the previous run is deleted before the clock starts, so each run creates
    // its target anew.
    QFile::remove(target);
    QElapsedTimer t;
    t.start();
    QProcess shell;
    // QProcess passes the arguments directly, with no command shell between. The single quotes are
    // for sqlite3's own parsing of .backup and keep a path with spaces in one piece. Launching the
    // process is part of the measured time.
    shell.start(QStringLiteral("sqlite3"), {d.path(QStringLiteral("desk.db")), QStringLiteral(".backup '%1'").arg(target)});
    // Waits up to 600,000 ms, ten minutes. A program that cannot be started also ends here with
    // -1.
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
        return -1;
    return benchsupport::secondsOf(t);
}

void BM_BackupAgainstShell(benchmark::State& state)
{
    Day& d = day();
    std::vector<double> ratios;
    for (auto _ : state) {
        const double shell = shellBackup(d);
        const double desk = deskBackup(d);
        if (shell <= 0 || desk <= 0) {
            state.SkipWithError("a backup failed");
            return;
        }
        // Each ratio pairs two backups made one after the other, so a slow spell of the machine
        // tends to affect both. With 0.40 s for the shell and 0.50 s for the desk it is 1.25.
        ratios.push_back(desk / shell);
        state.SetIterationTime(desk);
        state.counters["shell_ms"] = shell * 1000;
    }
    std::sort(ratios.begin(), ratios.end());
    // With seven sorted ratios this takes index 3, with three on either side, so a single outlying
    // run hardly moves the result. The vector cannot be empty here, since a failed backup returns
    // earlier.
    state.counters["median_ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_BackupAgainstShell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runBenchmarks(argc, argv, {}, [](const benchsupport::TimesReporter& reporter) {
        const benchmark::UserCounters c = reporter.countersOf("BM_BackupAgainstShell");
        // A run that was skipped with an error never sets this counter, and at() throws on a
        // missing key, so its presence is checked first.
        if (c.count("median_ratio"))
            std::printf("\nDesk backup against sqlite3 .backup, median of paired runs: %.2fx (goal at most 1.5x)\n",
                        c.at("median_ratio").value);
    });
}
