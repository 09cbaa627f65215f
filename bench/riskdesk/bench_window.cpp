// The refresh cycle as the desk runs it: the main window (offscreen, not
// shown) starts it on its worker and answers it, on the generated broker's
// day (5,000 clients, 1,000 contracts, 500,000 trades), margin pass
// included. Each iteration times one plain GROUP BY of the trades by client
// and contract, then the whole cycle by the wall clock, from "Show" until the
// window has redrawn; meanwhile a timer on the window's thread records the
// longest time the thread went without handling events ("busy_ms").
//
// BM_CycleOnWorker keeps one database per engine: its first iteration is the
// first cycle after the day was stored, the later ones the day's usual
// cycles. BM_FirstCycleAfterImport stores the day afresh for every iteration
// (untimed) and times the first cycle on it, on PostgreSQL, where the
// planner's statistics decide how it goes.
//
// SQLite always; PostgreSQL when KELVORA_TEST_PGHOST names a server.
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/ui/messages.h"
#include "riskdesk/ui/mainwindow.h"
#include "tools/brokerday/brokerday.h"
#include "tools/riskgen/riskparameters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using benchsupport::Engine;

const brokerday::BrokerDay kDay{};

// The generated day in a prepared database, with the day's risk parameters.
class Day : public benchsupport::TempDesk {
public:
    explicit Day(Engine engine)
        : TempDesk(QStringLiteral("bench_window"), engine)
    {
        brokerday::fill(con, kDay);
        riskgen::RiskDay risk;
        risk.workDate = kDay.tradeDate;
        riskgen::insertRiskParameters(con, risk);
    }
};

Day& keptDay(Engine engine)
{
    return benchsupport::keptDesk<Day>(engine, [engine] { return std::make_unique<Day>(engine); });
}

double groupBySeconds(Con3& con)
{
    QElapsedTimer t;
    t.start();
    benchmark::DoNotOptimize(benchsupport::groupTradesByClientAndContract(con));
    return benchsupport::secondsOf(t);
}

// The desk's window on the day's database, set to the day's date, reading
// no trade or rate files; every box answered at once.
std::unique_ptr<Main> windowOn(const ConnectionSettings& settings)
{
    auto w = std::make_unique<Main>();
    if (!w->Form_Load(settings))
        throw std::runtime_error("the window did not start");
    Desk& desk = w->desk();
    desk.WorkDate = dates::toDmy(kDay.tradeDate);
    desk.settings.McxEnabled = desk.settings.NcdexEnabled = desk.settings.TavroEnabled = QStringLiteral("N");
    desk.settings.McxPriceMode = QStringLiteral("I");
    desk.settings.BroadcastRates = QStringLiteral("N");
    desk.RealtimeFinancial = QStringLiteral("N");
    return w;
}

struct CycleTimes {
    double wall = 0;
    double longestBusy = 0;
};

// One cycle from "Show" until the window has handled its end.
CycleTimes timedCycle(Main& w)
{
    QEventLoop loop;
    QObject::connect(&w, &Main::refreshCycleEnded, &loop, &QEventLoop::quit);
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, benchsupport::secondsOf(sinceTick));
        sinceTick.restart();
    });
    QElapsedTimer wall;
    wall.start();
    sinceTick.start();
    ticks.start();
    w.Command1_Click();
    loop.exec();
    longest = std::max(longest, benchsupport::secondsOf(sinceTick));
    return {benchsupport::secondsOf(wall), longest};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(benchmark::State& state, const std::vector<double>& groupBys, const std::vector<CycleTimes>& cycles)
{
    std::vector<double> walls;
    std::vector<double> ratios;
    double busy = 0;
    for (size_t i = 0; i < cycles.size(); ++i) {
        walls.push_back(cycles[i].wall);
        ratios.push_back(cycles[i].wall / groupBys[i]);
        busy = std::max(busy, cycles[i].longestBusy);
    }
    state.counters["groupby_ms"] = median(groupBys) * 1e3;
    state.counters["cycle_ms"] = median(walls) * 1e3;
    state.counters["ratio"] = median(ratios);
    state.counters["first_ratio"] = ratios.empty() ? 0 : ratios.front();
    state.counters["busy_ms"] = busy * 1e3;
}

void BM_CycleOnWorker(benchmark::State& state)
{
    const Engine engine = benchsupport::engineOf(state);
    if (engine == Engine::Postgres && !benchsupport::postgresGiven()) {
        state.SkipWithError("no PostgreSQL server named");
        return;
    }
    Day& day = keptDay(engine);
    const std::unique_ptr<Main> w = windowOn(day.con.settings());
    std::vector<double> groupBys;
    std::vector<CycleTimes> cycles;
    for (auto _ : state) {
        groupBys.push_back(groupBySeconds(day.con));
        cycles.push_back(timedCycle(*w));
        state.SetIterationTime(cycles.back().wall);
    }
    report(state, groupBys, cycles);
}

void BM_FirstCycleAfterImport(benchmark::State& state)
{
    if (!benchsupport::postgresGiven()) {
        state.SkipWithError("no PostgreSQL server named");
        return;
    }
    std::vector<double> groupBys;
    std::vector<CycleTimes> cycles;
    for (auto _ : state) {
        state.PauseTiming();
        Day day(Engine::Postgres);
        const std::unique_ptr<Main> w = windowOn(day.con.settings());
        state.ResumeTiming();
        groupBys.push_back(groupBySeconds(day.con));
        cycles.push_back(timedCycle(*w));
        state.SetIterationTime(cycles.back().wall);
    }
    report(state, groupBys, cycles);
}

BENCHMARK(BM_CycleOnWorker)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstCycleAfterImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    messages::setHandler([](const messages::Box& box) {
        std::printf("box: %s: %s\n", qPrintable(box.title), qPrintable(box.text.left(200)));
        return true;
    });
    return benchsupport::runBenchmarks(argc, argv, {}, [](const benchsupport::TimesReporter& reporter) {
        std::printf("\nWall clock of the cycle against one GROUP BY of the trades by client and contract (median):\n");
        for (const auto& [name, counters] : reporter.counters) {
            const auto ratio = counters.find("ratio");
            const auto busy = counters.find("busy_ms");
            if (ratio != counters.end() && busy != counters.end())
                std::printf("  %-40s %.2fx (first %.2fx), window busy at most %.0f ms\n", name.c_str(),
                            ratio->second.value, counters.at("first_ratio").value, busy->second.value);
        }
    });
}
