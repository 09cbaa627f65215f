// The MCX capture on a full day's file (500,000 lines, 5,000 clients, 1,000
// contracts) against each engine's own bulk import of the same file:
//   first capture, re-read with nothing new, re-read with 1,000 new lines,
//   and `sqlite3 .import` / `psql \copy` into a table of the staging table's
//   layout. The PostgreSQL half runs when KELVORA_TEST_PGHOST names a server
//   (KELVORA_TEST_PGPORT, _PGUSER, _PGDATABASE as the tests take them).
// Prints the ratios to each engine's import at the end.
#include "bench/support/benchsupport.h"
#include "capture/capture.h"
#include "capture/controlfile.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

// The first captures and both imports are checked against this count, so a run that loses lines is
// reported as an error and not as a fast time.
constexpr qint64 kLines = 500000;
constexpr qint64 kNewLines = 1000;

// Callers get equal days from separate calls, so the contracts, clients and trade lines made from
// them belong together.
tradegen::McxDay day()
{
    return tradegen::McxDay{}; // 5,000 clients, 1,000 contracts, fixed seed
}

using benchsupport::Engine;
using benchsupport::engineOf;

// A prepared database with the day's masters, and the day's trade file.
class Desk : public benchsupport::TempDesk {
public:
    // The masters come from the same day as the trade lines and are in place before any capture.
    // The settings point the capture at this desk's own file and folder, and take the work date
    // and member id from that day too, so that they agree with the file.
    explicit Desk(Engine engine = Engine::Sqlite)
        : TempDesk(QStringLiteral("bench_capture"), engine)
    {
        QDir().mkpath(path("loader"));
        tradegen::insertMcxContracts(con, day());
        tradegen::insertClients(con, day());
        settings.McxTradeFile = path("mcx.txt");
        settings.WorkDate = day().tradeDate;
        settings.loaderFolder = path("loader");
        settings.McxMemberId = day().memberId;
        settings.ProCode = "PRO";
        tradegen::writeMcxLines(settings.McxTradeFile, day(), 0, kLines);
        m_lines = kLines;
    }

    // A message in the result counts as failure and is thrown, so no caller goes on to use the
    // time or the count of a capture that stopped.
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

    CaptureSettings settings;

private:
    // The number of lines written so far, which is also the index of the next line to write.
    qint64 m_lines = 0;
};

// The desk after its first capture, shared by the re-read benchmarks.
Desk& capturedDesk(Engine engine)
{
    // The builder runs the first capture before the desk is handed out, so that cost stays out of
    // the re-read times. The desk is shared, so a benchmark that grows the file must also capture
    // the new lines, or the next one would not start with nothing new.
    return benchsupport::keptDesk<Desk>(engine, [engine] {
        auto desk = std::make_unique<Desk>(engine);
        desk->capture();
        return desk;
    });
}

// Each pass builds its own desk, since a second capture on the same one would be a re-read. Manual
// time counts capture() alone and leaves out filling the masters and writing the file.
void BM_FirstCapture(benchmark::State& state)
{
    for (auto _ : state) {
        Desk desk(engineOf(state));
        ::sync(); // the set-up's writes are not the capture's
        QElapsedTimer t;
        t.start();
        const CaptureResult r = desk.capture();
        state.SetIterationTime(benchsupport::secondsOf(t));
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
        state.SetIterationTime(benchsupport::secondsOf(t));
        // The file is unchanged since the last capture, so a copied trade here would mean that a
        // known line was taken as new.
        if (r.copiedTrades != 0)
            state.SkipWithError("a re-read copied trades");
    }
}

// The file keeps growing from pass to pass: three passes read 501,000, 502,000 and 503,000 lines,
// with 1,000 new ones each time. Growing comes before the timer starts, so only reading the whole
// file again and copying the new part is measured.
void BM_ReReadThousandNew(benchmark::State& state)
{
    Desk& desk = capturedDesk(engineOf(state));
    for (auto _ : state) {
        desk.grow(kNewLines);
        ::sync();
        QElapsedTimer t;
        t.start();
        const CaptureResult r = desk.capture();
        state.SetIterationTime(benchsupport::secondsOf(t));
        if (r.copiedTrades != kNewLines)
            state.SkipWithError("the new lines were not copied exactly");
    }
}

void BM_SqliteShellImport(benchmark::State& state)
{
    // The captured desk lends its database and the layout of TRCOM. The import reads a file of its
    // own, because the desk's trade file may already have grown past kLines.
    Desk& desk = capturedDesk(Engine::Sqlite);
    const QString file = desk.path("import.txt");
    QFile::remove(file);
    tradegen::writeMcxLines(file, day(), 0, kLines);
    for (auto _ : state) {
        // The table is made anew for each pass; rows left from the pass before would make the
        // count below exceed kLines.
        if (desk.con.tableExists("TRCOM_IMPORT"))
            desk.con.dropTable("TRCOM_IMPORT");
        desk.con.createEmptyCopy("TRCOM", "TRCOM_IMPORT");
        ::sync();
        const double secs = benchsupport::timedSqliteShellImport(desk.con.settings().sqlitePath, file, "TRCOM_IMPORT");
        // A negative time marks a failed import. It is reported as zero here, and the sign is
        // tested in the next step.
        state.SetIterationTime(std::max(secs, 0.0));
        if (secs < 0 || desk.con.scalar("SELECT COUNT(*) FROM TRCOM_IMPORT").toLongLong() != kLines)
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
    // psql opens its own connection, so the table is named with its schema and does not depend on
    // how the desk's connection resolves names.
    const QString table = cs.schema + QStringLiteral(".trcom_import");
    for (auto _ : state) {
        desk.con.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        // The condition is false for every row, so the new table takes the columns of TRCOM and
        // none of its trades.
        desk.con.exec(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" AS SELECT * FROM TRCOM WHERE 1 = 0"));
        QProcess psql;
        ::sync();
        QElapsedTimer t;
        t.start();
        // -X keeps a user's psql start-up file from changing the run. \copy reads the file on the
        // client's side, so the server needs no access to it. The column list maps the file's
        // fields by position. The time includes starting psql and connecting.
        psql.start("psql", {"-X", "-q", "-h", cs.host, "-p", QString::number(cs.port), "-U", cs.user, "-d", cs.database,
                            "-c", QStringLiteral("\\copy %1 (%2) FROM '%3' WITH (FORMAT csv)")
                                      .arg(table, capture::mcxFileColumns().join(", "), file)});
        // -1 waits without a limit; the default limit could end the wait in the middle of a long
        // copy.
        psql.waitForFinished(-1);
        state.SetIterationTime(benchsupport::secondsOf(t));
        if (psql.exitCode() != 0 || desk.con.scalar("SELECT COUNT(*) FROM " + table).toLongLong() != kLines)
            state.SkipWithError(("the copy failed: " + psql.readAllStandardError().toStdString()).c_str());
    }
}

// The same 250,000 trades written in each MCX layout (the comma file through
// the bulk loader, the alternative layout line by line), each the first
// capture of a new desk: the line reader must keep within twice the comma
// reader's time. Args: engine, layout (0 comma, 1 other).
constexpr qint64 kLayoutLines = 250000;

void BM_FirstCaptureOfLayout(benchmark::State& state)
{
    // The second argument picks the layout and the first the engine. The choice must reach both
    // McxOtherFormat and the writer below, or the capture would read one layout from a file
    // written in the other.
    const bool other = state.range(1) == 1;
    for (auto _ : state) {
        benchsupport::TempDesk desk(QStringLiteral("bench_capture_layout"), engineOf(state));
        QDir().mkpath(desk.path("loader"));
        tradegen::insertMcxContracts(desk.con, day());
        tradegen::insertClients(desk.con, day());
        CaptureSettings settings;
        settings.McxTradeFile = desk.path("mcx.txt");
        settings.McxOtherFormat = other ? "Y" : "N";
        settings.WorkDate = day().tradeDate;
        settings.loaderFolder = desk.path("loader");
        settings.McxMemberId = day().memberId;
        settings.ProCode = "PRO";
        tradegen::writeMcxLines(settings.McxTradeFile, day(), 0, kLayoutLines, false,
                                other ? tradegen::McxLayout::Other : tradegen::McxLayout::Comma);
        ::sync();
        QElapsedTimer t;
        t.start();
        const CaptureResult r = capture::captureMcx(desk.con, settings);
        state.SetIterationTime(benchsupport::secondsOf(t));
        // A message is tested first, so its own text is reported and not the less telling count
        // error.
        if (r.message)
            state.SkipWithError(r.message->text.toStdString().c_str());
        else if (r.copiedTrades != kLayoutLines)
            state.SkipWithError("not every trade was copied");
    }
}

// These registrations are the SQLite half, engine argument 0. The fixed iteration count becomes
// part of each reported name, as in BM_SqliteShellImport/iterations:3/manual_time, and main looks
// times up by those names, so a changed count must be changed there too.
BENCHMARK(BM_FirstCapture)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FirstCaptureOfLayout)->Args({0, 0})->Args({0, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReReadNothingNew)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReReadThousandNew)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteShellImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Adds the same benchmarks with engine argument 1 at run time, because whether a server is given
// is known only then. The iteration counts equal those of the SQLite half, which lets main use one
// name pattern for both engines.
void registerPostgres()
{
    if (!benchsupport::postgresGiven())
        return;
    benchmark::RegisterBenchmark("BM_FirstCapture", BM_FirstCapture)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("BM_FirstCaptureOfLayout", BM_FirstCaptureOfLayout)->Args({1, 0})->Args({1, 1})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("BM_ReReadNothingNew", BM_ReReadNothingNew)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_ReReadThousandNew", BM_ReReadThousandNew)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_PsqlCopy", BM_PsqlCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runBenchmarks(argc, argv, registerPostgres, [](const benchsupport::TimesReporter& reporter) {
        // Each engine's captures against its own import.
        const std::pair<const char*, const char*> engines[] = {{"/0/", "BM_SqliteShellImport/iterations:3/manual_time"},
                                                               {"/1/", "BM_PsqlCopy/iterations:3/manual_time"}};
        // Each pair joins the engine argument, as it stands in a benchmark's name, with the full
        // name of that engine's import.
        for (const auto& [marker, importName] : engines) {
            const double importTime = reporter.secondsOf(importName);
            // Without a time for the import there is nothing to divide by, so that engine's ratios
            // are left out.
            if (importTime <= 0)
                continue;
            std::printf("\nRatio to %s (%.3f s):\n", importName, importTime);
            benchsupport::printRatios(reporter.seconds, importTime, marker);
        }
        // The alternative layout against the comma file, per engine.
        for (const char* engine : {"0", "1"}) {
            // For SQLite and the other layout the parts join to
            // BM_FirstCaptureOfLayout/0/1/iterations:2/manual_time. The ratio is other over comma,
            // so 2.00x is the limit set for the line reader.
            const std::string prefix = std::string("BM_FirstCaptureOfLayout/") + engine + "/";
            const std::string suffix = "/iterations:2/manual_time";
            const double comma = reporter.secondsOf(prefix + "0" + suffix);
            const double other = reporter.secondsOf(prefix + "1" + suffix);
            if (comma > 0 && other > 0)
                std::printf("\nMCX other layout / comma file, engine %s, %lld lines: %.3f s / %.3f s = %.2fx\n", engine,
                            static_cast<long long>(kLayoutLines), other, comma, other / comma);
        }
    });
}
