// The margin pass on a generated day (5,000 clients, 1,000 contracts with
// risk parameters, the positions of 500,000 trades, 20 benefit pairs) against
// one plain GROUP BY of COTRNMAST by client and contract, on SQLite, in one
// run; the pass also split into its load, computation and write. Prints the
// ratios to the GROUP BY at the end.
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "margin/marginpass.h"
#include "tools/riskgen/positionsday.h"
#include "tools/riskgen/riskparameters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

class Day {
public:
    Day()
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        // KELVORA_BENCH_KEEP keeps the generated database for a closer look.
        if (qEnvironmentVariableIsSet("KELVORA_BENCH_KEEP")) {
            m_dir.setAutoRemove(false);
            std::printf("Database: %s\n", qPrintable(m_dir.filePath("desk.db")));
        }
        ConnectionSettings cs;
        cs.sqlitePath = m_dir.filePath("desk.db");
        con.open(cs);
        PrepareDatabase(con);
        const riskgen::PositionsDay day;
        riskgen::insertContractsAndClients(con, day);
        riskgen::insertTrades(con, day);
        riskgen::buildPositions(con, day);
        riskgen::insertRiskParameters(con, riskgen::RiskDay{});
        con.exec("ANALYZE");
        std::printf("Day: %lld trades, %lld positions, %lld risk rows, %lld benefit pairs\n",
                    count("COTRNMAST"), count("NETPOS"),
                    count("REPCAT$_PARAM_FILE") + count("REPCAT$_PARAM_FILE_NCDEX"), count("MARGINBENMST"));
        settings.workDate = day.workDate;
        settings.expoMarginMode = "2";
    }

    // NETPOS as the cycle leaves it for the pass: freshly built, without the
    // marks of an earlier pass.
    void freshPositions()
    {
        con.exec("UPDATE NETPOS SET BEN_FLAG = 'N', MGN_QTY = NULL WHERE BEN_FLAG = 'Y' OR MGN_QTY IS NOT NULL");
    }

    long long count(const char* table) { return con.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong(); }

    Con3 con;
    margin::MarginPassSettings settings;

private:
    QTemporaryDir m_dir;
};

// Made on first use, closed before the application object goes.
std::unique_ptr<Day> theDay;

Day& day()
{
    if (!theDay)
        theDay = std::make_unique<Day>();
    return *theDay;
}

template <class F>
void timed(benchmark::State& state, F&& f)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        f();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void BM_GroupByClientAndContract(benchmark::State& state)
{
    Day& d = day();
    ::sync();
    timed(state, [&] {
        QSqlQuery q = d.con.exec("SELECT CLIENTCODE, SECURITYNAME, SUM(TRN_QTY) FROM COTRNMAST "
                                 "GROUP BY CLIENTCODE, SECURITYNAME");
        qint64 rows = 0;
        while (q.next())
            rows += q.value(2).isNull() ? 0 : 1;
        benchmark::DoNotOptimize(rows);
    });
}

void BM_MarginPass(benchmark::State& state)
{
    Day& d = day();
    margin::MarginPassSettings s = d.settings;
    s.ncdexSpread = state.range(0) ? "Y" : "N";
    qint64 rows = 0;
    for (auto _ : state) {
        d.freshPositions();
        ::sync();
        QElapsedTimer t;
        t.start();
        rows = margin::RunMarginPass(d.con, s).symbolMarginRows;
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = double(rows);
}

void BM_Load(benchmark::State& state)
{
    Day& d = day();
    timed(state, [&] { benchmark::DoNotOptimize(margin::LoadMarginPassInput(d.con, d.settings.workDate, margin::loadScopeOf(d.settings))); });
}

void BM_Compute(benchmark::State& state)
{
    Day& d = day();
    const margin::MarginPassInput input = margin::LoadMarginPassInput(d.con, d.settings.workDate, margin::loadScopeOf(d.settings));
    for (auto _ : state) {
        margin::MarginPassInput copy = input;
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(margin::ComputeMarginPass(std::move(copy), d.settings));
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

void BM_Write(benchmark::State& state)
{
    Day& d = day();
    const margin::MarginPassOutput out =
        margin::ComputeMarginPass(margin::LoadMarginPassInput(d.con, d.settings.workDate, margin::loadScopeOf(d.settings)), d.settings);
    for (auto _ : state) {
        d.freshPositions();
        ::sync();
        QElapsedTimer t;
        t.start();
        margin::WriteMarginPass(d.con, out, false);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

BENCHMARK(BM_GroupByClientAndContract)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MarginPass)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Load)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Write)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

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
    const auto groupBy = reporter.seconds.find("BM_GroupByClientAndContract/iterations:3/manual_time");
    if (groupBy != reporter.seconds.end() && groupBy->second > 0) {
        std::printf("\nRatio to the GROUP BY of COTRNMAST (%.3f s):\n", groupBy->second);
        for (const auto& [name, secs] : reporter.seconds)
            std::printf("  %-52s %.2fx\n", name.c_str(), secs / groupBy->second);
    }
    benchmark::Shutdown();
    theDay.reset();
    return 0;
}
