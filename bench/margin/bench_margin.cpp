// The margin pass on a generated day (5,000 clients, 1,000 contracts with
// risk parameters, the positions of 500,000 trades, 20 benefit pairs) against
// one plain GROUP BY of COTRNMAST by client and contract, on SQLite, in one
// run; the pass also split into its load, computation and write. Prints the
// ratios to the GROUP BY at the end.
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "margin/marginpass.h"
#include "tools/riskgen/positionsday.h"
#include "tools/riskgen/riskparameters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// One generated day that the benchmarks below share through day(). Its constructor does the slow
// filling, so none of that work falls inside a timed section. The benchmarks leave the trades as
// generated. NETPOS is the table they have to reset, because a pass leaves marks in it.
class Day : public benchsupport::TempDesk {
public:
    Day()
        : TempDesk(QStringLiteral("bench_margin"))
    {
        // KELVORA_BENCH_KEEP keeps the generated database for a closer look.
        if (qEnvironmentVariableIsSet("KELVORA_BENCH_KEEP")) {
            dir().setAutoRemove(false);
            std::printf("Database: %s\n", qPrintable(path("desk.db")));
        }
        // The same day object goes to the contracts, trades and positions, so all three are
        // generated from one set of parameters. The risk parameters take a default RiskDay of
        // their own.
        const riskgen::PositionsDay day;
        riskgen::insertContractsAndClients(con, day);
        riskgen::insertTrades(con, day);
        riskgen::buildPositions(con, day);
        riskgen::insertRiskParameters(con, riskgen::RiskDay{});
        con.refreshStatistics({"COTRNMAST", "NETPOS", "COCONTRACTS", "PARTYMST", "DLYMGN", "MARGINBENMST", "COMTMPER"});
        std::printf("Day: %lld trades, %lld positions, %lld risk rows, %lld benefit pairs\n",
                    count("COTRNMAST"), count("NETPOS"),
                    count("REPCAT$_PARAM_FILE") + count("REPCAT$_PARAM_FILE_NCDEX"), count("MARGINBENMST"));
        // The pass loads by this date, so it is taken from the generated day and not from the
        // clock.
        settings.workDate = day.workDate;
        settings.expoMarginMode = "2";
    }

    // NETPOS as the cycle leaves it for the pass: freshly built, without the
    // marks of an earlier pass.
    void freshPositions()
    {
        // The WHERE clause confines the update to rows that carry a mark, so a NETPOS without
        // marks is not rewritten.
        con.exec("UPDATE NETPOS SET BEN_FLAG = 'N', MGN_QTY = NULL WHERE BEN_FLAG = 'Y' OR MGN_QTY IS NOT NULL");
    }

    // A table name cannot be bound as a query parameter, so it is put into the SQL text; callers
    // pass fixed names only. The long long result matches the %lld of the printf above.
    long long count(const char* table) { return con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong(); }

    margin::MarginPassSettings settings;
};

Day& day()
{
    return benchsupport::keptDesk<Day>(benchsupport::Engine::Sqlite, [] { return std::make_unique<Day>(); });
}

// The yardstick for the ratios that main prints: one pass over the trades with no margin work in
// it.
void BM_GroupByClientAndContract(benchmark::State& state)
{
    Day& d = day();
    ::sync();
    benchsupport::timeEachIteration(state, [&] {
        QSqlQuery q = d.con.exec("SELECT CLIENTCODE, SECURITYNAME, SUM(TRN_QTY) FROM COTRNMAST "
                                 "GROUP BY CLIENTCODE, SECURITYNAME");
        qint64 rows = 0;
        // SQLite produces result rows as they are stepped through, so the loop must run to the end
        // for the whole query to be timed.
        while (q.next())
            rows += q.value(2).isNull() ? 0 : 1;
        benchmark::DoNotOptimize(rows);
    });
}

// Times the whole pass, load to write. The argument picks the ncdexSpread setting, 0 for "N" and 1
// for "Y", on a copy of the settings so that the shared day keeps its own.
void BM_MarginPass(benchmark::State& state)
{
    Day& d = day();
    margin::MarginPassSettings s = d.settings;
    s.ncdexSpread = state.range(0) ? "Y" : "N";
    qint64 rows = 0;
    for (auto _ : state) {
        // Resetting the marks and flushing pending writes to disk come before the timer starts, so
        // one iteration does not pay for the one before it.
        d.freshPositions();
        ::sync();
        QElapsedTimer t;
        t.start();
        rows = margin::RunMarginPass(d.con, s).symbolMarginRows;
        state.SetIterationTime(benchsupport::secondsOf(t));
    }
    state.counters["rows"] = double(rows);
}

void BM_Load(benchmark::State& state)
{
    Day& d = day();
    benchsupport::timeEachIteration(state, [&] { benchmark::DoNotOptimize(margin::LoadMarginPassInput(d.con, d.settings.workDate, margin::loadScopeOf(d.settings))); });
}

void BM_Compute(benchmark::State& state)
{
    Day& d = day();
    const margin::MarginPassInput input = margin::LoadMarginPassInput(d.con, d.settings.workDate, margin::loadScopeOf(d.settings));
    for (auto _ : state) {
        // ComputeMarginPass is handed its input by move, so each iteration needs a copy of its
        // own. The copy is made before the timer starts, which keeps its cost out of the
        // computation's time.
        margin::MarginPassInput copy = input;
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(margin::ComputeMarginPass(std::move(copy), d.settings));
        state.SetIterationTime(benchsupport::secondsOf(t));
    }
}

void BM_Write(benchmark::State& state)
{
    Day& d = day();
    // Load and computation run once, ahead of the loop. Each iteration then writes the same
    // output, and only WriteMarginPass is timed.
    const margin::MarginPassOutput out =
        margin::ComputeMarginPass(margin::LoadMarginPassInput(d.con, d.settings.workDate, margin::loadScopeOf(d.settings)), d.settings);
    for (auto _ : state) {
        d.freshPositions();
        ::sync();
        QElapsedTimer t;
        t.start();
        margin::WriteMarginPass(d.con, out, false);
        state.SetIterationTime(benchsupport::secondsOf(t));
    }
}

// The iteration count and manual timing become part of the reported name, as in
// "/iterations:3/manual_time". main looks this benchmark up by that full name, so a change here
// must be made there too.
BENCHMARK(BM_GroupByClientAndContract)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MarginPass)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Load)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Write)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runBenchmarks(argc, argv, {}, [](const benchsupport::TimesReporter& reporter) {
        const double groupBy = reporter.secondsOf("BM_GroupByClientAndContract/iterations:3/manual_time");
        // The ratios divide by this time, so without a positive one, no ratios are printed.
        if (groupBy <= 0)
            return;
        std::printf("\nRatio to the GROUP BY of COTRNMAST (%.3f s):\n", groupBy);
        benchsupport::printRatios(reporter.seconds, groupBy);
    });
}
