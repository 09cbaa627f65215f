// The MCX capture on a full day's file (500,000 lines, 5,000 clients, 1,000
// contracts) against each engine's own bulk import of the same file:
//   first capture, re-read with nothing new, re-read with 1,000 new lines,
//   and `sqlite3 .import` / `psql \copy` into a table of the staging table's
//   layout. The PostgreSQL half runs when KELVORA_TEST_PGHOST names a server
//   (KELVORA_TEST_PGPORT, _PGUSER, _PGDATABASE as the tests take them).
// Prints the ratios to each engine's import at the end.
#include "capture/capture.h"
#include "capture/controlfile.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr qint64 kLines = 500000;
constexpr qint64 kNewLines = 1000;

tradegen::McxDay day()
{
    return tradegen::McxDay{}; // 5,000 clients, 1,000 contracts, fixed seed
}

using Engine = ConnectionSettings::Engine;

bool postgresGiven()
{
    return !qEnvironmentVariable("KELVORA_TEST_PGHOST").isEmpty();
}

ConnectionSettings postgresSettings(const QString& schema)
{
    ConnectionSettings cs;
    cs.engine = Engine::Postgres;
    cs.host = qEnvironmentVariable("KELVORA_TEST_PGHOST");
    cs.port = qEnvironmentVariable("KELVORA_TEST_PGPORT", "5432").toInt();
    cs.database = qEnvironmentVariable("KELVORA_TEST_PGDATABASE", "postgres");
    cs.user = qEnvironmentVariable("KELVORA_TEST_PGUSER", "postgres");
    cs.schema = schema;
    return cs;
}

QAtomicInt schemaCounter;

// A plain role may not create schemas: the administrator role the tests name
// (KELVORA_TEST_PGADMIN) makes it, owned by that role.
void createSchemaAsAdmin(const ConnectionSettings& cs)
{
    const QString admin = qEnvironmentVariable("KELVORA_TEST_PGADMIN");
    if (admin.isEmpty())
        return;
    ConnectionSettings as = cs;
    as.user = admin;
    as.schema = QStringLiteral("public");
    Con3 con;
    con.open(as);
    con.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2")
                 .arg(Con3::checkedIdentifier(cs.schema), Con3::checkedIdentifier(cs.user)));
}

// A prepared database with the day's masters, and the day's trade file.
class Desk {
public:
    explicit Desk(Engine engine = Engine::Sqlite)
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        QDir().mkpath(m_dir.filePath("loader"));
        ConnectionSettings cs;
        cs.sqlitePath = m_dir.filePath("desk.db");
        if (engine == Engine::Postgres) {
            cs = postgresSettings(QStringLiteral("bench_capture_%1_%2")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(schemaCounter.fetchAndAddRelaxed(1)));
            createSchemaAsAdmin(cs);
        }
        con.open(cs);
        PrepareDatabase(con);
        tradegen::insertMcxContracts(con, day());
        tradegen::insertClients(con, day());
        settings.McxTradeFile = m_dir.filePath("mcx.txt");
        settings.WorkDate = day().tradeDate;
        settings.loaderFolder = m_dir.filePath("loader");
        settings.McxMemberId = day().memberId;
        settings.ProCode = "PRO";
        tradegen::writeMcxLines(settings.McxTradeFile, day(), 0, kLines);
        m_lines = kLines;
    }
    ~Desk()
    {
        if (con.engine() == Engine::Postgres) {
            try {
                con.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(con.settings().schema));
            } catch (const DbError&) {
            }
        }
    }

    CaptureResult capture()
    {
        const CaptureResult r = capture::mcximportCSV(con, settings);
        if (r.message)
            throw std::runtime_error(r.message->text.toStdString());
        return r;
    }

    void grow(qint64 lines)
    {
        tradegen::writeMcxLines(settings.McxTradeFile, day(), m_lines, lines, true);
        m_lines += lines;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    Con3 con;
    CaptureSettings settings;

private:
    QTemporaryDir m_dir;
    qint64 m_lines = 0;
};

// The desk after its first capture, shared by the re-read benchmarks.
Desk& capturedDesk(Engine engine)
{
    static std::map<Engine, std::unique_ptr<Desk>> desks;
    std::unique_ptr<Desk>& desk = desks[engine];
    if (!desk) {
        desk = std::make_unique<Desk>(engine);
        desk->capture();
    }
    return *desk;
}

Engine engineOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? Engine::Sqlite : Engine::Postgres;
}

void BM_FirstCapture(benchmark::State& state)
{
    for (auto _ : state) {
        Desk desk(engineOf(state));
        ::sync(); // the set-up's writes are not the capture's
        QElapsedTimer t;
        t.start();
        const CaptureResult r = desk.capture();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (r.copiedTrades != kLines)
            state.SkipWithError("not every trade was copied");
    }
}

void BM_ReReadNothingNew(benchmark::State& state)
{
    Desk& desk = capturedDesk(engineOf(state));
    ::sync();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const CaptureResult r = desk.capture();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (r.copiedTrades != 0)
            state.SkipWithError("a re-read copied trades");
    }
}

void BM_ReReadThousandNew(benchmark::State& state)
{
    Desk& desk = capturedDesk(engineOf(state));
    for (auto _ : state) {
        desk.grow(kNewLines);
        ::sync();
        QElapsedTimer t;
        t.start();
        const CaptureResult r = desk.capture();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (r.copiedTrades != kNewLines)
            state.SkipWithError("the new lines were not copied exactly");
    }
}

void BM_SqliteShellImport(benchmark::State& state)
{
    Desk& desk = capturedDesk(Engine::Sqlite);
    const QString file = desk.path("import.txt");
    QFile::remove(file);
    tradegen::writeMcxLines(file, day(), 0, kLines);
    for (auto _ : state) {
        if (desk.con.tableExists("TRCOM_IMPORT"))
            desk.con.dropTable("TRCOM_IMPORT");
        desk.con.createEmptyCopy("TRCOM", "TRCOM_IMPORT");
        QProcess shell;
        ::sync();
        QElapsedTimer t;
        t.start();
        shell.start("sqlite3", {desk.con.settings().sqlitePath, ".mode csv", ".import " + file + " TRCOM_IMPORT"});
        shell.waitForFinished(-1);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (shell.exitCode() != 0 || desk.con.scalar("SELECT COUNT(*) FROM TRCOM_IMPORT").toLongLong() != kLines)
            state.SkipWithError("the import failed");
    }
}

void BM_PsqlCopy(benchmark::State& state)
{
    Desk& desk = capturedDesk(Engine::Postgres);
    const QString file = desk.path("import.txt");
    QFile::remove(file);
    tradegen::writeMcxLines(file, day(), 0, kLines);
    const ConnectionSettings& cs = desk.con.settings();
    const QString table = cs.schema + QStringLiteral(".trcom_import");
    for (auto _ : state) {
        desk.con.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        desk.con.exec(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" AS SELECT * FROM TRCOM WHERE 1 = 0"));
        QProcess psql;
        ::sync();
        QElapsedTimer t;
        t.start();
        psql.start("psql", {"-X", "-q", "-h", cs.host, "-p", QString::number(cs.port), "-U", cs.user, "-d", cs.database,
                            "-c", QStringLiteral("\\copy %1 (%2) FROM '%3' WITH (FORMAT csv)")
                                      .arg(table, capture::mcxFileColumns().join(", "), file)});
        psql.waitForFinished(-1);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (psql.exitCode() != 0 || desk.con.scalar("SELECT COUNT(*) FROM " + table).toLongLong() != kLines)
            state.SkipWithError(("the copy failed: " + psql.readAllStandardError().toStdString()).c_str());
    }
}

BENCHMARK(BM_FirstCapture)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReReadNothingNew)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReReadThousandNew)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteShellImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void registerPostgres()
{
    if (!postgresGiven())
        return;
    benchmark::RegisterBenchmark("BM_FirstCapture", BM_FirstCapture)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("BM_ReReadNothingNew", BM_ReReadNothingNew)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_ReReadThousandNew", BM_ReReadThousandNew)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_PsqlCopy", BM_PsqlCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerPostgres();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each engine's captures against its own import.
    const std::pair<const char*, const char*> engines[] = {{"/0/", "BM_SqliteShellImport/iterations:3/manual_time"},
                                                           {"/1/", "BM_PsqlCopy/iterations:3/manual_time"}};
    for (const auto& [marker, importName] : engines) {
        const auto importTime = reporter.seconds.find(importName);
        if (importTime == reporter.seconds.end() || importTime->second <= 0)
            continue;
        std::printf("\nRatio to %s (%.3f s):\n", importName, importTime->second);
        for (const auto& [name, secs] : reporter.seconds)
            if (name.find(marker) != std::string::npos)
                std::printf("  %-52s %.2fx\n", name.c_str(), secs / importTime->second);
    }
    benchmark::Shutdown();
    return 0;
}
