// The MCX capture on a full day's file (500,000 lines, 5,000 clients, 1,000
// contracts) against SQLite's own bulk import of the same file:
//   first capture, re-read with nothing new, re-read with 1,000 new lines,
//   and `sqlite3 .import` into a table of the staging table's layout.
// Prints the ratios to the import at the end.
#include "capture/capture.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tools/tradegen/mcxtradefile.h"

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

// A prepared database with the day's masters, and the day's trade file.
class Desk {
public:
    Desk()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        QDir().mkpath(m_dir.filePath("loader"));
        ConnectionSettings cs;
        cs.sqlitePath = m_dir.filePath("desk.db");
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
Desk& capturedDesk()
{
    static std::unique_ptr<Desk> desk;
    if (!desk) {
        desk = std::make_unique<Desk>();
        desk->capture();
    }
    return *desk;
}

void BM_FirstCapture(benchmark::State& state)
{
    for (auto _ : state) {
        Desk desk;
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
    Desk& desk = capturedDesk();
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
    Desk& desk = capturedDesk();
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
    Desk& desk = capturedDesk();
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

BENCHMARK(BM_FirstCapture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReReadNothingNew)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReReadThousandNew)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteShellImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto importTime = reporter.seconds.find("BM_SqliteShellImport/iterations:3/manual_time");
    if (importTime != reporter.seconds.end() && importTime->second > 0) {
        std::printf("\nRatio to sqlite3 .import (%.3f s):\n", importTime->second);
        for (const auto& [name, secs] : reporter.seconds)
            std::printf("  %-52s %.2fx\n", name.c_str(), secs / importTime->second);
    }
    benchmark::Shutdown();
    return 0;
}
