// The turnover and obligation reports over a generated broker's day
// (500,000 trades), against one plain GROUP BY of the same trades, on each
// engine. Repetitions run interleaved; the ratios at the end compare the
// best ones. Goal: each report at most 3x the plain query.
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/gridrows.h"
#include "reports/financialreports.h"
#include "tools/brokerday/brokerday.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using benchsupport::Engine;
using benchsupport::engineName;

constexpr int kRepetitions = 5;

// The default initialisers of setup and trades run before the constructor body, so fill() already
// gets a complete setup.
class Day : public benchsupport::TempDesk {
public:
    explicit Day(Engine engine)
        : TempDesk(QStringLiteral("bench_financial"), engine)
    {
        trades = brokerday::fill(con, setup).trades;
        std::printf("generated day on %s: %lld trades\n", engine == Engine::Sqlite ? "SQLite" : "PostgreSQL", trades);
    }
    // Kept after the fill because BM_Obligation takes its trade date from here; the report has to
    // ask for the same day that was generated.
    brokerday::BrokerDay setup;
    qint64 trades = 0;
};

Day& day(Engine engine)
{
    // All three benchmarks get their data through this call, so on one engine the reports and the
    // plain query work on the same kind of generated day.
    return benchsupport::keptDesk<Day>(engine, [engine] { return std::make_unique<Day>(engine); });
}

void BM_Turnover(benchmark::State& state)
{
    Day& d = day(benchsupport::engineOf(state));
    benchsupport::timeEachIteration(state, [&] {
        // An empty result marks the run as failed, so a report that found no trades cannot pass as
        // a fast one.
        if (reports::turnoverByClient(d.con).rowCount() == 0)
            state.SkipWithError("no turnover");
    });
}

void BM_Obligation(benchmark::State& state)
{
    Day& d = day(benchsupport::engineOf(state));
    // Read outside the timed lambda. The second date passed below is the calendar day before, with
    // no regard to weekends: for a Monday it is the Sunday.
    const QDate work = d.setup.tradeDate;
    benchsupport::timeEachIteration(state, [&] {
        if (!reports::obligations(d.con, work, work.addDays(-1)).futures)
            state.SkipWithError("no futures obligation");
    });
}

void BM_PlainGroupBy(benchmark::State& state)
{
    Day& d = day(benchsupport::engineOf(state));
    benchsupport::timeEachIteration(state, [&] {
        // The rows are also read inside the timed lambda, so the plain query pays for fetching its
        // result as the reports do. The 2 given to readGridRows matches the two selected columns.
        QSqlQuery query = d.con.exec("SELECT CLIENTCODE, SUM(TRN_QTY) FROM COTRNMAST GROUP BY CLIENTCODE");
        if (readGridRows(query, 2).rowCount() == 0)
            state.SkipWithError("the rows were not read");
    });
}

void registerAll()
{
    // These names are looked up again in main, followed by a slash and the engine's name; a name
    // changed here only would lose its line in the closing table.
    benchsupport::registerOnEachEngine(
        {{"BM_Turnover", &BM_Turnover}, {"BM_Obligation", &BM_Obligation}, {"BM_PlainGroupBy", &BM_PlainGroupBy}},
        kRepetitions);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runInterleavedBenchmarks(argc, argv, registerAll, [](const benchsupport::TimesReporter& reporter) {
        std::printf("\nTurnover and obligation against one plain GROUP BY of the trades (best of %d; goal at most 3x):\n",
                    kRepetitions);
        for (int engine = 0; engine <= 1; ++engine) {
            const std::string suffix = std::string("/") + engineName(engine);
            const double plain = reporter.bestOf("BM_PlainGroupBy" + suffix);
            for (const char* report : {"BM_Turnover", "BM_Obligation"}) {
                const double took = reporter.bestOf(report + suffix);
                // A time not above zero prints no line, which also keeps a zero plain time out of
                // the division. Times are in seconds: 0.5 against a plain 0.2 prints 500.0 ms
                // against 200.0 ms (2.50x). Adding 3 to the report's name skips its "BM_".
                if (plain > 0 && took > 0)
                    std::printf("  %-10s %-14s %.1f ms against %.1f ms (%.2fx)\n", engineName(engine), report + 3,
                                took * 1000, plain * 1000, took / plain);
            }
        }
    });
}
