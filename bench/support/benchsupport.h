#pragma once
#include "foundation/con3.h"

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <typeinfo>

// What the bench programs share: desk databases in temporary folders (SQLite,
// or a fresh schema on the PostgreSQL server the tests name through
// KELVORA_TEST_PGHOST, _PGPORT, _PGUSER, _PGDATABASE and _PGADMIN), clocks,
// and the reporter that keeps each run's time for the ratios printed at the end.
namespace benchsupport {

using Engine = ConnectionSettings::Engine;

bool postgresGiven();
// The engine a benchmark registered with Arg(0) (SQLite) or Arg(1) (PostgreSQL) runs on.
Engine engineOf(const benchmark::State& state);
// "SQLite" or "PostgreSQL", as benchmark names and ratio lines carry them.
const char* engineName(int engine);
// Each of `benches` registered as "<name>/<engine>" on SQLite and, when a
// server is given, on PostgreSQL: timed by hand, one iteration a repetition.
void registerOnEachEngine(const std::vector<std::pair<const char*, void (*)(benchmark::State&)>>& benches,
                          int repetitions);

// A new schema `<prefix>_<pid>_<n>` on the tests' server, made by the
// administrator role when one is named (a plain role may not create schemas).
ConnectionSettings newPostgresSchema(const QString& prefix);
// Drops the connection's PostgreSQL schema; nothing on SQLite, and a failure is ignored.
void dropSchema(Con3& con);

// A temporary folder with a desk database: `desk.db` on SQLite, a new schema
// `<name>_...` on PostgreSQL, dropped again at the end.
class TempDesk {
public:
    enum class Prepare { Desk, Nothing };
    explicit TempDesk(const QString& name, Engine engine = Engine::Sqlite, Prepare prepare = Prepare::Desk);
    virtual ~TempDesk();
    TempDesk(const TempDesk&) = delete;
    TempDesk& operator=(const TempDesk&) = delete;

    QString path(const QString& file) const { return m_dir.filePath(file); }
    QTemporaryDir& dir() { return m_dir; }

    Con3 con;

private:
    QTemporaryDir m_dir;
};

std::unique_ptr<TempDesk>& keptDeskSlot(const std::type_info& type, Engine engine);

// The desk of type D kept for `engine` between benchmarks, made by `make`
// (returning a std::unique_ptr<D>) on first use.
template <class D, class Make>
D& keptDesk(Engine engine, Make&& make)
{
    std::unique_ptr<TempDesk>& slot = keptDeskSlot(typeid(D), engine);
    if (!slot)
        slot = make();
    return static_cast<D&>(*slot);
}
// Releases the kept desks; main calls it before it returns, while the
// database drivers are still there to drop a PostgreSQL schema.
void releaseKeptDesks();

inline double secondsOf(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}
// The processor time of the whole program so far; a shared machine's other
// load does not count in it.
double processorSeconds();

// The yardstick of the refresh cycle: one plain GROUP BY of the trades by
// client and contract, read to the end. Returns the rows read.
qint64 groupTradesByClientAndContract(Con3& con);

// Runs `body` once an iteration and reports its wall-clock time.
template <class F>
void timeEachIteration(benchmark::State& state, F&& body)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        body();
        state.SetIterationTime(secondsOf(t));
    }
}

// `sqlite3 .import` of a CSV file into an existing table, timed: SQLite's
// own bulk import, the floor the desk's imports are set against. Negative
// when the shell failed.
double timedSqliteShellImport(const QString& database, const QString& file, const QString& table);

// Keeps what the ratios need while printing as usual: each run's time per
// iteration in seconds by its full name, each function's best time (over
// repetitions, or its "min" aggregate), and each run's counters.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    // 0 when the run is not there.
    double secondsOf(const std::string& name) const;
    double bestOf(const std::string& function) const;
    // The counters of the first run of `function`; empty when there is none.
    benchmark::UserCounters countersOf(const std::string& function) const;

    std::map<std::string, double> seconds;
    std::map<std::string, double> best;
    std::map<std::string, benchmark::UserCounters> counters;
};

// Prints "  <name>  <ratio>x" for each entry whose name contains `marker`
// (every entry when it is empty), against `base` seconds; with
// `showSeconds` the entry's own time too.
void printRatios(const std::map<std::string, double>& seconds, double base, const std::string& marker = {},
                 bool showSeconds = false);

// A bench program's main once its application object stands: reads the
// command line, calls `registerMore` (benchmarks that depend on it), runs
// the benchmarks through a TimesReporter, releases the kept desks and
// prints `summary` from the reporter.
int runBenchmarks(int argc, char** argv, const std::function<void()>& registerMore = {},
                  const std::function<void(const TimesReporter&)>& summary = {});
// The same with the repetitions of all benchmarks run interleaved at random,
// so that a ratio compares runs made under the same load.
int runInterleavedBenchmarks(int argc, char** argv, const std::function<void()>& registerMore = {},
                             const std::function<void(const TimesReporter&)>& summary = {});

} // namespace benchsupport
