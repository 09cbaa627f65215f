// The query builder's first screen of `SELECT * FROM SYSADM.COTRNMAST` over a
// generated broker's day (500,000 trades) on SQLite: the guarded connection
// and the grid's model showing the first 1,000 rows, against the plain query
// on the desk's connection reading its first 1,000 rows. Repetitions run
// interleaved. Goal: at most 2x the plain query. The memory the process
// gains while the first rows show, and after 50,000 rows, shows that it
// grows with the rows read only.
#include "bench/support/benchsupport.h"
#include "foundation/gridrows.h"
#include "reports/ui/querygrid.h"
#include "tools/brokerday/brokerday.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <unistd.h>

namespace {

// Has to equal the number of rows the grid loads on show(), since BM_QueryBuilderFirstRows fails
// on any other count. The plain query stops at the same number.
constexpr int kFirstRows = 1000;
constexpr int kRepetitions = 7;
constexpr int kManyRows = 50000;

class Day : public benchsupport::TempDesk {
public:
    Day()
        : TempDesk(QStringLiteral("bench_querybld"))
    {
        const brokerday::Counts n = brokerday::fill(con, brokerday::BrokerDay{});
        std::printf("generated day: %lld trades, file %.1f MB\n", n.trades,
                    double(QFile(path("desk.db")).size()) / 1e6);
        // Opened once, after the day is stored, so the cost of connecting stays out of the timed
        // part.
        guarded = con.openGuardedConnection();
    }
    // As a member of the derived class this is destroyed before the TempDesk base, so the guarded
    // connection closes while the desk beneath it still exists.
    std::unique_ptr<GuardedConnection> guarded;
};

Day& day()
{
    return benchsupport::keptDesk<Day>(benchsupport::Engine::Sqlite, [] { return std::make_unique<Day>(); });
}

// The second field of statm is the resident size in pages, hence the page size: 25,600 pages of
// 4,096 bytes give 104.9 MB. Where the file cannot be opened the result is 0, and both growth
// counters then show 0.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

void BM_QueryBuilderFirstRows(benchmark::State& state)
{
    Day& d = day();
    double grewFirst = 0;
    double grewMany = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        // Started before the model is built, so constructing the grid counts as part of the first
        // screen.
        t.start();
        QueryGridModel grid;
        const double before = residentMegabytes();
        grid.show(d.guarded->run(QStringLiteral("SELECT * FROM SYSADM.COTRNMAST")));
        // The time is taken as soon as show() returns; the checks and the further fetching below
        // are not part of it.
        state.SetIterationTime(benchsupport::secondsOf(t));
        // Both conditions matter: exactly the first batch is in the model, and the rest of the
        // result is still waiting to be fetched.
        if (grid.entryCount() != kFirstRows || !grid.canFetchMore({}))
            state.SkipWithError("the first rows were not shown");
        grewFirst = residentMegabytes() - before;
        // Fetches batch by batch until at least 50,000 rows are in, or until the result runs out.
        // The grid stays alive throughout, so the second growth figure includes the first rows.
        while (grid.entryCount() < kManyRows && grid.canFetchMore({}))
            grid.fetchMore({});
        grewMany = residentMegabytes() - before;
    }
    // Each iteration overwrites the two figures; with one iteration per repetition, a repetition
    // reports its own.
    state.counters["MB_first_1000"] = grewFirst;
    state.counters["MB_first_50000"] = grewMany;
}

void BM_PlainFirstRows(benchmark::State& state)
{
    Day& d = day();
    benchsupport::timeEachIteration(state, [&] {
        QSqlQuery query = d.con.exec(QStringLiteral("SELECT * FROM COTRNMAST"));
        const int columns = query.record().count();
        GridRows rows;
        // Set before the loop, because rowCount() is asked from the first pass on while the values
        // are one flat list, row after row.
        rows.columns = columns;
        // The count is tested before next(), so the query is not stepped to row 1,001 once 1,000
        // rows are held.
        while (rows.rowCount() < kFirstRows && query.next()) {
            for (int c = 0; c < columns; ++c)
                rows.values.push_back(query.value(c));
        }
        if (rows.rowCount() != kFirstRows)
            state.SkipWithError("the rows were not read");
    });
}

void registerAll()
{
    // Registered by hand, without an engine in the name, because this comparison runs on SQLite
    // only; main looks the names up without a suffix. Manual time makes the library use what
    // SetIterationTime is given.
    for (auto [name, fn] : {std::pair{"BM_QueryBuilderFirstRows", &BM_QueryBuilderFirstRows},
                            std::pair{"BM_PlainFirstRows", &BM_PlainFirstRows}}) {
        benchmark::RegisterBenchmark(name, fn)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(kRepetitions);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runInterleavedBenchmarks(argc, argv, registerAll, [](const benchsupport::TimesReporter& reporter) {
        const double plain = reporter.bestOf("BM_PlainFirstRows");
        const double builder = reporter.bestOf("BM_QueryBuilderFirstRows");
        // Both times must be above zero for the ratio to be printed, so a run filtered down to one
        // benchmark gives no comparison.
        if (plain > 0 && builder > 0)
            std::printf("\nFirst %d rows of SELECT * FROM SYSADM.COTRNMAST (best of %d): plain %.2f ms, query builder "
                        "%.2f ms (%.2fx; goal at most 2x)\n",
                        kFirstRows, kRepetitions, plain * 1000, builder * 1000, builder / plain);
    });
}
