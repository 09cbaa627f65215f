/*
 * Sets up what the bench programs run on and turns their results into ratios. TempDesk opens a
 * database, on SQLite or in a PostgreSQL schema, and its destructor drops the schema. Desks kept
 * between benchmarks sit in one static map until releaseKeptDesks empties it. runBenchmarks fixes
 * the order: flags, registration, runs, release of the desks, summary. TimesReporter collects
 * times and counters during the runs, and the summary reads them from it.
 */
#include "bench/support/benchsupport.h"

#include "foundation/schema/schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace benchsupport {

bool postgresGiven()
{
    return !qEnvironmentVariableIsEmpty("KELVORA_TEST_PGHOST");
}

Engine engineOf(const benchmark::State& state)
{
    // Needs a benchmark registered with an Arg, since range(0) reads the first one.
    return state.range(0) ? Engine::Postgres : Engine::Sqlite;
}

const char* engineName(int engine)
{
    return engine ? "PostgreSQL" : "SQLite";
}

void registerOnEachEngine(const std::vector<std::pair<const char*, void (*)(benchmark::State&)>>& benches,
                          int repetitions)
{
    // The loop value is also the Arg that engineOf reads back, so 0 must stay SQLite and 1
    // PostgreSQL.
    for (int engine = 0; engine <= (postgresGiven() ? 1 : 0); ++engine) {
        for (auto [name, fn] : benches) {
            const std::string full = std::string(name) + "/" + engineName(engine);
            benchmark::RegisterBenchmark(full.c_str(), fn)
                ->Arg(engine)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(repetitions);
        }
    }
}

ConnectionSettings newPostgresSchema(const QString& prefix)
{
    // The process id keeps programs running at once apart, the counter keeps the schemas of one
    // program apart: prefix "bench" in process 4242 gives bench_4242_0, then bench_4242_1.
    static QAtomicInt counter;
    ConnectionSettings cs;
    cs.engine = Engine::Postgres;
    cs.host = qEnvironmentVariable("KELVORA_TEST_PGHOST");
    cs.port = qEnvironmentVariable("KELVORA_TEST_PGPORT", "5432").toInt();
    cs.database = qEnvironmentVariable("KELVORA_TEST_PGDATABASE", "postgres");
    cs.user = qEnvironmentVariable("KELVORA_TEST_PGUSER", "postgres");
    cs.schema = QStringLiteral("%1_%2_%3")
                    .arg(prefix)
                    .arg(QCoreApplication::applicationPid())
                    .arg(counter.fetchAndAddRelaxed(1));
    const QString admin = qEnvironmentVariable("KELVORA_TEST_PGADMIN");
    if (!admin.isEmpty()) {
        // The administrator connects through "public" because the new schema does not exist yet.
        // The schema is made to belong to the plain user, whose settings are the ones returned.
        ConnectionSettings as = cs;
        as.user = admin;
        as.schema = QStringLiteral("public");
        Con3 con;
        con.open(as);
        con.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2")
                     .arg(Con3::checkedIdentifier(cs.schema), Con3::checkedIdentifier(cs.user)));
    }
    return cs;
}

void dropSchema(Con3& con)
{
    if (!con.isOpen() || con.engine() != Engine::Postgres)
        return;
    // Runs from TempDesk's destructor, where an escaping exception would end the program.
    try {
        con.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(Con3::checkedIdentifier(con.settings().schema)));
    } catch (const DbError&) {
    }
}

TempDesk::TempDesk(const QString& name, Engine engine, Prepare prepare)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    ConnectionSettings cs;
    cs.sqlitePath = m_dir.filePath(QStringLiteral("desk.db"));
    // Replaces the settings whole, so the SQLite path set above is gone on PostgreSQL.
    if (engine == Engine::Postgres)
        cs = newPostgresSchema(name);
    con.open(cs);
    if (prepare == Prepare::Desk)
        PrepareDatabase(con);
}

TempDesk::~TempDesk()
{
    dropSchema(con);
}

namespace {

std::map<std::pair<std::string, Engine>, std::unique_ptr<TempDesk>>& keptDesks()
{
    static std::map<std::pair<std::string, Engine>, std::unique_ptr<TempDesk>> desks;
    return desks;
}

} // namespace

std::unique_ptr<TempDesk>& keptDeskSlot(const std::type_info& type, Engine engine)
{
    // The first request for a type and engine inserts an empty pointer, which keptDesk fills.
    // References into a std::map stay valid while other entries are added.
    return keptDesks()[{type.name(), engine}];
}

void releaseKeptDesks()
{
    // Destroys the desks, so references handed out by keptDesk must not be used afterwards.
    keptDesks().clear();
}

double processorSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

qint64 groupTradesByClientAndContract(Con3& con)
{
    QSqlQuery q = con.exec("SELECT CLIENTCODE, SECURITYNAME, SUM(TRN_QTY), SUM(TRN_QTY * TRADEPRICE * MULTIPLIER) "
                           "FROM COTRNMAST GROUP BY CLIENTCODE, SECURITYNAME");
    qint64 rows = 0;
    while (q.next())
        ++rows;
    return rows;
}

double timedSqliteShellImport(const QString& database, const QString& file, const QString& table)
{
    QProcess shell;
    QElapsedTimer t;
    t.start();
    // The clock starts before the process does, so the shell's start-up is part of the time.
    shell.start(QStringLiteral("sqlite3"), {database, QStringLiteral(".mode csv"), ".import " + file + " " + table});
    shell.waitForFinished(-1);
    const double secs = secondsOf(t);
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0 ? secs : -1;
}

void TimesReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        // The adjusted time is in the benchmark's own unit. This division takes milliseconds, so
        // benchmarks must be registered with kMillisecond: 250 becomes 0.25 s.
        const double s = run.GetAdjustedRealTime() / 1e3;
        // Repetitions share one name: the last one's time stays here, while emplace below keeps
        // the first one's counters.
        seconds[run.benchmark_name()] = s;
        counters.emplace(run.benchmark_name(), run.counters);
        // Other aggregates, such as mean or stddev, must not compete for the best time.
        if (run.run_type == Run::RT_Iteration || run.aggregate_name == "min") {
            const auto [it, added] = best.emplace(run.run_name.function_name, s);
            if (!added)
                it->second = std::min(it->second, s);
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double TimesReporter::secondsOf(const std::string& name) const
{
    const auto it = seconds.find(name);
    return it == seconds.end() ? 0 : it->second;
}

double TimesReporter::bestOf(const std::string& function) const
{
    const auto it = best.find(function);
    return it == best.end() ? 0 : it->second;
}

benchmark::UserCounters TimesReporter::countersOf(const std::string& function) const
{
    // The slash keeps "BM_Read" from matching "BM_ReadRows/...", yet lets it match
    // "BM_Read/SQLite/0".
    for (const auto& [name, values] : counters)
        if (name == function || name.rfind(function + "/", 0) == 0)
            return values;
    return {};
}

void printRatios(const std::map<std::string, double>& seconds, double base, const std::string& marker, bool showSeconds)
{
    for (const auto& [name, secs] : seconds) {
        if (!marker.empty() && name.find(marker) == std::string::npos)
            continue;
        // The base is a divisor and must not be 0; 0.75 s against a base of 0.25 s prints 3.00x.
        if (showSeconds)
            std::printf("  %-52s %.3f s  %.2fx\n", name.c_str(), secs, secs / base);
        else
            std::printf("  %-52s %.2fx\n", name.c_str(), secs / base);
    }
}

int runBenchmarks(int argc, char** argv, const std::function<void()>& registerMore,
                  const std::function<void(const TimesReporter&)>& summary)
{
    // Must come first: it takes the library's own flags out of argc and argv.
    benchmark::Initialize(&argc, argv);
    if (registerMore)
        registerMore();
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    releaseKeptDesks();
    if (summary)
        summary(reporter);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

int runInterleavedBenchmarks(int argc, char** argv, const std::function<void()>& registerMore,
                             const std::function<void(const TimesReporter&)>& summary)
{
    std::vector<char*> args(argv, argv + argc);
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    // Goes right after the program name, so the user's own flags are read after it.
    args.insert(args.begin() + 1, interleaved);
    return runBenchmarks(int(args.size()), args.data(), registerMore, summary);
}

} // namespace benchsupport
