// The refresh cycle's steps from the roll-over to the client summary (the
// margin pass apart) on a generated broker's day (5,000 clients, 1,000
// contracts, 500,000 trades) in SQLite, each step and all of them together,
// against one plain GROUP BY of the trades by client and contract. Prints the
// ratios to the GROUP BY at the end. The machine is shared, so each step is
// timed by the processor time it takes (SQLite works in the calling thread,
// on pages the system keeps cached), and the ratios take each step's fastest
// of five repetitions; wall-clock time is shown beside it. A last benchmark
// runs the steps and the GROUP BY one after the other in each iteration and
// gives the median of their ratios, on SQLite by processor time and, when
// KELVORA_TEST_PGHOST names a server, on PostgreSQL by the wall clock (the
// server does the work there).
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "riskdesk/livemargin.h"
#include "riskdesk/netposition.h"
#include "riskdesk/newclients.h"
#include "riskdesk/pricegaps.h"
#include "riskdesk/rollover.h"
#include "riskdesk/tradesums.h"
#include "tools/brokerday/brokerday.h"
#include "tools/riskgen/riskparameters.h"
#include "margin/marginpass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const brokerday::BrokerDay kDay{};

// The generated day in a prepared database, with the working day's price gaps
// filled once (as the first cycle of the day does) and margins standing in
// for the margin pass: one SYMBOLMARGIN row per client, symbol and exchange.
class Desk : public benchsupport::TempDesk {
public:
    explicit Desk(benchsupport::Engine engine = benchsupport::Engine::Sqlite)
        : TempDesk(QStringLiteral("bench_cycle"), engine)
    {
        const brokerday::Counts n = brokerday::fill(con, kDay);
        std::printf("generated day: %lld clients, %lld contracts, %lld prices, %lld daily margins, %lld trades\n",
                    n.clients, n.contracts, n.prices, n.dailyMargins, n.trades);
        riskgen::RiskDay risk;
        risk.workDate = kDay.tradeDate;
        riskgen::insertRiskParameters(con, risk);
        FillPriceGaps(con, kDay.tradeDate);
        BuildNetPositions(con, positionOptions());
        con.exec("INSERT INTO SYMBOLMARGIN (CLIENTCD, SYMBOL, EXCHANGE, SPAN, MTMVALUE, ADDMARGIN) "
                 "SELECT CODE, SYMBOL, EXCHANGE, ROUND(ABS(SUM(EXPO)) * 0.05, 2), ROUND(ABS(SUM(EXPO)) * 0.02, 2), "
                 "SUM(COALESCE(ADDMARGIN, 0)) FROM NETPOS GROUP BY CODE, SYMBOL, EXCHANGE");
        std::printf("positions: %lld, margin rows: %lld\n", con.scalar("SELECT COUNT(*) FROM NETPOS").toLongLong(),
                    con.scalar("SELECT COUNT(*) FROM SYMBOLMARGIN").toLongLong());
        con.refreshStatistics({"COTRNMAST", "PARTYMST", "COCONTRACTS", "CODAILYPRICE", "DLYMGN", "PARTYTRN", "NETPOS",
                               "SYMBOLMARGIN"});
    }

    static NetPositionOptions positionOptions()
    {
        NetPositionOptions o;
        o.workDate = kDay.tradeDate;
        return o;
    }
};

Desk& desk(benchsupport::Engine engine = benchsupport::Engine::Sqlite)
{
    return benchsupport::keptDesk<Desk>(engine, [engine] { return std::make_unique<Desk>(engine); });
}

// Dates that stay set after a roll-over: the step runs every cycle, finding
// nothing more to move.
void rollOver(Con3& con)
{
    RollOverExpiry(con, "21-01-2024", "22-01-2024", false);
}

void newClients(Con3& con)
{
    AddNewClients(con);
}

void tradeSums(Con3& con)
{
    TradeSums::Collect(con, kDay.tradeDate);
}


void summary(Con3& con)
{
    BuildLiveMarginAndSummary(con, ClientSummaryOptions{});
}

// The steps as a normal cycle runs them (no roll-over dates set): the trades
// summed once for the price gaps and the positions.
void allSteps(Con3& con)
{
    newClients(con);
    const TradeSums trades = TradeSums::Collect(con, kDay.tradeDate);
    FillPriceGaps(con, trades);
    MissingPrices(con, trades);
    BuildNetPositions(con, trades, Desk::positionOptions());
    summary(con);
}

void allStepsRollingOver(Con3& con)
{
    rollOver(con);
    allSteps(con);
}

// The margin pass as the cycle runs it, with the desk's default settings.
void marginPass(Con3& con)
{
    margin::MarginPassSettings settings;
    settings.workDate = kDay.tradeDate;
    settings.expoMarginMode = QStringLiteral("1");
    margin::RunMarginPass(con, settings);
}

void groupBy(Con3& con)
{
    benchmark::DoNotOptimize(benchsupport::groupTradesByClientAndContract(con));
}

// Times `step` alone, after `prepare` (untimed) on each iteration.
void measure(benchmark::State& state, const std::function<void(Con3&)>& step,
             const std::function<void(Con3&)>& prepare = {})
{
    Desk& d = desk();
    ::sync();
    double wall = 0;
    for (auto _ : state) {
        if (prepare)
            prepare(d.con);
        QElapsedTimer t;
        t.start();
        const double cpu = benchsupport::processorSeconds();
        step(d.con);
        state.SetIterationTime(benchsupport::processorSeconds() - cpu);
        wall += benchsupport::secondsOf(t);
    }
    state.counters["wall_ms"] = benchmark::Counter(wall * 1e3 / double(state.iterations()));
}

void BM_GroupByClientAndContract(benchmark::State& s) { measure(s, groupBy); }
void BM_RollOver(benchmark::State& s) { measure(s, rollOver); }
void BM_NewClients(benchmark::State& s) { measure(s, newClients); }
void BM_TradeSums(benchmark::State& s) { measure(s, tradeSums); }

// The two steps that read the summed trades, on sums collected untimed.
void measureOnSums(benchmark::State& state, const std::function<void(Con3&, const TradeSums&)>& step)
{
    std::optional<TradeSums> trades;
    measure(
        state, [&](Con3& con) { step(con, *trades); },
        [&](Con3& con) { trades = TradeSums::Collect(con, kDay.tradeDate); });
}

void BM_PriceGaps(benchmark::State& s)
{
    measureOnSums(s, [](Con3& con, const TradeSums& trades) {
        FillPriceGaps(con, trades);
        MissingPrices(con, trades);
    });
}

void BM_NetPositions(benchmark::State& s)
{
    measureOnSums(s, [](Con3& con, const TradeSums& trades) {
        BuildNetPositions(con, trades, Desk::positionOptions());
    });
}

void BM_LiveMarginAndSummary(benchmark::State& s) { measure(s, summary); }
void BM_CycleSteps(benchmark::State& s) { measure(s, allSteps); }
void BM_CycleStepsRollingOver(benchmark::State& s) { measure(s, allStepsRollingOver); }


// The cycle's steps and the GROUP BY one after the other in each iteration,
// so that both meet the same load on a shared machine: the median of the
// iterations' ratios, and each step's median share of the GROUP BY. The
// margin pass runs between the positions and the summary, as in the cycle,
// and is given apart ("cycle" leaves it out).
void BM_CycleAgainstGroupBy(benchmark::State& state)
{
    const benchsupport::Engine engine = benchsupport::engineOf(state);
    if (engine == benchsupport::Engine::Postgres && !benchsupport::postgresGiven()) {
        state.SkipWithError("no PostgreSQL server named");
        return;
    }
    Desk& d = desk(engine);
    Con3& con = d.con;
    std::map<std::string, std::vector<double>> ratios;
    const bool byProcessor = engine == benchsupport::Engine::Sqlite;
    auto timed = [byProcessor](const std::function<void()>& step) {
        QElapsedTimer wall;
        wall.start();
        const double start = benchsupport::processorSeconds();
        step();
        return byProcessor ? benchsupport::processorSeconds() - start : benchsupport::secondsOf(wall);
    };
    for (auto _ : state) {
        const double base = timed([&] { groupBy(con); });
        std::optional<TradeSums> trades;
        std::map<std::string, double> steps;
        steps["1 new clients"] = timed([&] { newClients(con); });
        steps["2 trade sums"] = timed([&] { trades = TradeSums::Collect(con, kDay.tradeDate); });
        steps["3 price gaps"] = timed([&] {
            FillPriceGaps(con, *trades);
            MissingPrices(con, *trades);
        });
        steps["4 net positions"] = timed([&] { BuildNetPositions(con, *trades, Desk::positionOptions()); });
        const double margins = timed([&] { marginPass(con); });
        steps["5 live margin, summary"] = timed([&] { summary(con); });
        double cycle = 0;
        for (const auto& [name, secs] : steps) {
            ratios[name].push_back(secs / base);
            cycle += secs;
        }
        ratios["6 margin pass"].push_back(margins / base);
        ratios["cycle"].push_back(cycle / base);
        ratios["cycle with margin pass"].push_back((cycle + margins) / base);
        state.SetIterationTime(cycle + margins);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (const auto& [name, values] : ratios)
        state.counters[name] = median(values);
}

// Two iterations a repetition, five repetitions, the fastest kept.
void repeated(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->ReportAggregatesOnly(true);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK(BM_GroupByClientAndContract)->Apply(repeated);
BENCHMARK(BM_RollOver)->Apply(repeated);
BENCHMARK(BM_NewClients)->Apply(repeated);
BENCHMARK(BM_TradeSums)->Apply(repeated);
BENCHMARK(BM_PriceGaps)->Apply(repeated);
BENCHMARK(BM_NetPositions)->Apply(repeated);
BENCHMARK(BM_LiveMarginAndSummary)->Apply(repeated);
BENCHMARK(BM_CycleSteps)->Apply(repeated);
BENCHMARK(BM_CycleStepsRollingOver)->Apply(repeated);
BENCHMARK(BM_CycleAgainstGroupBy)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runBenchmarks(argc, argv, {}, [](const benchsupport::TimesReporter& reporter) {
        if (const double base = reporter.bestOf("BM_GroupByClientAndContract"); base > 0) {
            std::printf("\nRatio to one GROUP BY of the trades by client and contract (%.3f s):\n", base);
            benchsupport::printRatios(reporter.best, base, {}, true);
        }
        for (const auto& [run, engine] : {std::pair{"BM_CycleAgainstGroupBy/0", "SQLite"},
                                          std::pair{"BM_CycleAgainstGroupBy/1", "PostgreSQL"}}) {
            const benchmark::UserCounters paired = reporter.countersOf(run);
            if (paired.empty())
                continue;
            std::printf("\nPaired in each iteration, median ratio to the GROUP BY on %s:\n", engine);
            for (const auto& [step, ratio] : paired)
                std::printf("  %-28s %.2fx\n", step.c_str(), ratio.value);
        }
    });
}
