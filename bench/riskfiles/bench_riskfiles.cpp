// The MCX SPAN import on a generated file of about 30 MB (futures and options
// of 40 symbols) against a bare streaming parse of the same file by the same
// parser (QXmlStreamReader reading every token and doing nothing else):
//   BM_BareParse, BM_ReadRows (the reader alone: parse and rows, no database),
//   and BM_Import* (read, check, replace the table in one transaction) on
//   SQLite, and on PostgreSQL when KELVORA_TEST_PGHOST names a server. Each
//   import iteration also runs the bare parse right before it, so that the
//   two are measured side by side on a shared machine: the counters give the
//   ratio of the mean times and of the best times.
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "margin/riskfiles/riskimport.h"
#include "tools/spangen/spanfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

const QDate kWorkDate(2024, 1, 15);

struct SpanBench {
    SpanBench()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        path = dir.filePath("span.xml");
        counts = spangen::writeMcxSpanFile(path);
        megabytes = double(QFileInfo(path).size()) / (1024 * 1024);
    }
    QTemporaryDir dir;
    QString path;
    spangen::SpanCounts counts;
    double megabytes = 0;
};

SpanBench& file()
{
    static SpanBench bench;
    return bench;
}

// Seconds to read every token of the file; negative when it did not parse.
double bareParse()
{
    QElapsedTimer t;
    t.start();
    QFile f(file().path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader xml(&f);
    qint64 elements = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    benchmark::DoNotOptimize(elements);
    if (xml.hasError() || elements == 0)
        return -1;
    return benchsupport::secondsOf(t);
}

void BM_BareParse(benchmark::State& state)
{
    for (auto _ : state) {
        const double secs = bareParse();
        if (secs < 0)
            state.SkipWithError("the file did not parse");
        state.SetIterationTime(std::max(secs, 0.0));
    }
    state.counters["MB"] = file().megabytes;
}

void BM_ReadRows(benchmark::State& state)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto rows = riskfiles::readSpanFile(file().path, riskfiles::SpanLayout::McxNew);
        state.SetIterationTime(benchsupport::secondsOf(t));
        if (qint64(rows.size()) != file().counts.newLayoutRows())
            state.SkipWithError("wrong number of rows");
    }
}

void import(benchmark::State& state, ConnectionSettings::Engine engine)
{
    std::unique_ptr<benchsupport::TempDesk> desk;
    try {
        desk = std::make_unique<benchsupport::TempDesk>(QStringLiteral("bench_riskfiles"), engine);
        riskfiles::importSpanFile(desk->con, file().path, riskfiles::SpanLayout::McxNew, kWorkDate); // warm the table
    } catch (const DbError& e) {
        state.SkipWithError(e.what());
        return;
    }
    double bareSum = 0, importSum = 0, bareBest = 1e9, importBest = 1e9;
    for (auto _ : state) {
        const double bare = bareParse();
        QElapsedTimer t;
        t.start();
        const qint64 rows = riskfiles::importSpanFile(desk->con, file().path, riskfiles::SpanLayout::McxNew, kWorkDate);
        const double secs = benchsupport::secondsOf(t);
        state.SetIterationTime(secs);
        if (rows != file().counts.newLayoutRows() || bare < 0)
            state.SkipWithError("wrong number of rows");
        bareSum += bare;
        importSum += secs;
        bareBest = std::min(bareBest, bare);
        importBest = std::min(importBest, secs);
    }
    state.counters["rows"] = double(file().counts.newLayoutRows());
    if (bareSum > 0) {
        state.counters["x_bare_mean"] = importSum / bareSum;
        state.counters["x_bare_best"] = importBest / bareBest;
    }
}

void BM_ImportSqlite(benchmark::State& state)
{
    import(state, ConnectionSettings::Engine::Sqlite);
}

void BM_ImportPostgres(benchmark::State& state)
{
    if (!benchsupport::postgresGiven()) {
        state.SkipWithError("no PostgreSQL server (KELVORA_TEST_PGHOST)");
        for (auto _ : state) {
        }
        return;
    }
    import(state, ConnectionSettings::Engine::Postgres);
}

BENCHMARK(BM_BareParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ReadRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ImportSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ImportPostgres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runBenchmarks(argc, argv, {}, [](const benchsupport::TimesReporter& reporter) {
        std::printf("\nFile: %.1f MB, %lld rows (new layout). Import time to the bare parse run just before it:\n",
                    file().megabytes, static_cast<long long>(file().counts.newLayoutRows()));
        for (const auto& [name, counters] : reporter.counters) {
            const auto mean = counters.find("x_bare_mean");
            const auto best = counters.find("x_bare_best");
            if (mean != counters.end() && best != counters.end())
                std::printf("  %-44s %.2fx of the mean, %.2fx of the best\n", name.c_str(), mean->second.value,
                            best->second.value);
        }
    });
}
