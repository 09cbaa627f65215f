// A 200,000-line MCX closing-price file (new layout): the desk's import
// against SQLite's own bulk import of the same file into a table of the
// file's shape, measured side by side. Prints the ratio at the end.
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "prices/closingfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int kLines = 200000;
// Must equal the number of fields closingLine() writes, since the shell's table gets one column
// for each.
constexpr int kFields = 16;
const QDate kTradeDate(2024, 1, 5);
const char* kExpiries[] = {"31JAN2024", "29FEB2024", "28MAR2024", "30APR2024"};

// 500 symbols x 4 expiries; per pair one future and 99 option series.
QByteArray closingLine(int i)
{
    const int pair = i % 2000;
    const int series = i / 2000;
    const QByteArray symbol = "SYM" + QByteArray::number(pair / 4).rightJustified(3, '0');
    const QByteArray expiry = kExpiries[pair % 4];
    const bool future = series == 0;
    // The remainder keeps closing prices between 1000.00 and 3493.00, so the prices derived from
    // them below stay positive.
    const double close = 1000 + (i % 9973) * 0.25;
    QByteArrayList f;
    f << "05JAN2024" << "MCX" << "1" << "COMDTY" << (future ? "FUTCOM" : "OPTFUT") << symbol << expiry
      << "KGS" << (future ? QByteArray() : QByteArray::number(1000 + series * 10))
      << (future ? QByteArray() : QByteArray(series % 2 ? "CE" : "PE")) << QByteArray::number(close - 5, 'f', 2)
      << QByteArray::number(close + 7, 'f', 2) << QByteArray::number(close - 9, 'f', 2)
      << QByteArray::number(close - 1, 'f', 2) << QByteArray::number(close, 'f', 2) << QByteArray::number(i % 5000);
    return f.join(',');
}

class Bench : public benchsupport::TempDesk {
public:
    Bench()
        : TempDesk(QStringLiteral("bench_prices"))
    {
        QFile out(file());
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the closing file");
        for (int i = 0; i < kLines; ++i)
            out.write(closingLine(i) + '\n');
    }

    QString file() const { return path("closing.csv"); }
};

Bench& bench()
{
    return benchsupport::keptDesk<Bench>(benchsupport::Engine::Sqlite, [] { return std::make_unique<Bench>(); });
}

void BM_ClosingImport(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        // Both tables are emptied before each run, outside the timed part. Rows left by the run
        // before would count as replaced and bring up the reimport question.
        b.con.exec("DELETE FROM CODAILYPRICE");
        b.con.exec("DELETE FROM COSYMBOLCLOSPRICE");
        ::sync();
        QElapsedTimer t;
        t.start();
        const prices::ClosingResult r =
            prices::importClosingPrices(b.con, {prices::ClosingLayout::McxNew, "05-01-2024", b.file(), false});
        state.SetIterationTime(benchsupport::secondsOf(t));
        if (!r.done() || r.count != kLines || r.replaced != 0)
            state.SkipWithError("the file was not imported whole");
    }
}

// The same run up to the reimport question, answered No: reading and
// checking the file alone.
void BM_ClosingReadAndCheck(benchmark::State& state)
{
    Bench& b = bench();
    b.con.exec("DELETE FROM CODAILYPRICE");
    // One row held for the same day and exchange is enough to raise the question. It is put in
    // once before the loop, and the check on Declined shows in each run that it still does its
    // work.
    b.con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME) VALUES (?, 'MCX', 'HELD')", {kTradeDate});
    prices::ImportHooks hooks;
    // The answer stops the import at the question, so the time leaves out storing the prices.
    hooks.confirmReimport = [] { return false; };
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const prices::ClosingResult r = prices::importClosingPrices(
            b.con, {prices::ClosingLayout::McxNew, "05-01-2024", b.file(), false}, hooks);
        state.SetIterationTime(benchsupport::secondsOf(t));
        if (r.stop != prices::ClosingStop::Declined)
            state.SkipWithError("the question was not asked");
    }
}

void BM_SqliteShellImport(benchmark::State& state)
{
    Bench& b = bench();
    QStringList columns;
    for (int i = 0; i < kFields; ++i)
        columns << QStringLiteral("F%1 VARCHAR(20)").arg(i);
    for (auto _ : state) {
        // A table left by an earlier run would keep its rows, and the shell would add to them and
        // spoil the count.
        if (b.con.tableExists("CLOSING_IMPORT"))
            b.con.dropTable("CLOSING_IMPORT");
        b.con.exec(QStringLiteral("CREATE TABLE CLOSING_IMPORT (%1)").arg(columns.join(", ")));
        ::sync();
        const double secs = benchsupport::timedSqliteShellImport(b.con.settings().sqlitePath, b.file(), "CLOSING_IMPORT");
        state.SetIterationTime(std::max(secs, 0.0));
        if (secs < 0 || b.con.scalar("SELECT COUNT(*) FROM CLOSING_IMPORT").toLongLong() != kLines)
            state.SkipWithError("the import failed");
    }
}

// The iteration count and the manual time become part of the benchmark's reported name, which main
// spells out in full. Changing either here without changing it there leaves the ratio out of the
// report.
BENCHMARK(BM_ClosingImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ClosingReadAndCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SqliteShellImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // No registering function is passed, because the BENCHMARK macros above have registered
    // everything before main starts.
    return benchsupport::runBenchmarks(argc, argv, {}, [](const benchsupport::TimesReporter& reporter) {
        const double shell = reporter.secondsOf("BM_SqliteShellImport/iterations:5/manual_time");
        const double import = reporter.secondsOf("BM_ClosingImport/iterations:5/manual_time");
        // Either time can be absent, for instance when a filter picks a single benchmark; then no
        // ratio is printed.
        if (shell > 0 && import > 0)
            std::printf("\nClosing-price import / sqlite3 .import: %.2fx\n", import / shell);
    });
}
