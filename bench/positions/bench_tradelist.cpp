// The trade entry screen's Show/Add on the generated broker's day cut to
// 20,000 MCX trades on the working day, against the plain SELECT of the same
// rows with their client names (one join). Measured three ways: the plain
// SELECT read to its end, the listing query with its lots, and the screen's
// Show/Add filling its grid. Both engines when a PostgreSQL server is named.
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "positions/tradeentry.h"
#include "foundation/ui/capsedit.h"
#include "positions/ui/entrygrid.h"
#include "positions/ui/tradedit.h"
#include "tools/brokerday/brokerday.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace positions;

namespace {

constexpr int kListed = 20000;
constexpr int kRepetitions = 5;

brokerday::BrokerDay generatedDay()
{
    brokerday::BrokerDay day;
    // The day must yield at least kListed MCX trades with status 11 on its date; with fewer, the
    // row checks below would fail.
    day.trades = 120000;
    return day;
}

// The day with exactly kListed unposted MCX trades on the working date: the
// others of MCX move to the day before.
class Desk : public benchsupport::TempDesk {
public:
    explicit Desk(benchsupport::Engine engine)
        : TempDesk(QStringLiteral("bench_tradelist"), engine)
    {
        const brokerday::BrokerDay day = generatedDay();
        const brokerday::Counts n = brokerday::fill(con, day);
        // Keeps the first 20,000 MCX rows of the day with status 11 by ROW_ID and moves the other
        // MCX rows back a day, whatever their status. That is why the plain SELECT can leave the
        // status out and still count kListed. The first bound value is the new date, the second
        // the date inside the subquery.
        con.exec(QStringLiteral("UPDATE COTRNMAST SET TRADE_DATE = ? WHERE EXCHANGE = 'MCX' AND ROW_ID NOT IN "
                                "(SELECT ROW_ID FROM COTRNMAST WHERE EXCHANGE = 'MCX' AND TRADE_DATE = ? "
                                "AND TRADESTATUS = '11' ORDER BY ROW_ID LIMIT %1)")
                     .arg(kListed),
                 {day.tradeDate.addDays(-1), day.tradeDate});
        // Run after the update, so that the planner's statistics describe the dates as the
        // benchmarks will find them.
        for (const char* table : {"COTRNMAST", "PARTYMST", "COCONTRACTS"})
            con.exec(QStringLiteral("ANALYZE ") + QLatin1String(table));
        filter.exchange = QStringLiteral("MCX");
        filter.tradeDate = day.tradeDate;
        // Listing once here shows on the console whether the cut came out at 20,000 before
        // anything is timed.
        std::printf("generated day: %lld trades, %lld clients; listed on MCX: %zu\n", n.trades, n.clients,
                    listTrades(con, filter).size());
    }
    // Set once in the constructor and read by all three benchmarks, so they ask for the same
    // exchange and day.
    TradeListFilter filter;
};

Desk& desk(benchsupport::Engine engine)
{
    return benchsupport::keptDesk<Desk>(engine, [engine] { return std::make_unique<Desk>(engine); });
}

void BM_PlainSelect(benchmark::State& state)
{
    Desk& d = desk(benchsupport::engineOf(state));
    benchsupport::timeEachIteration(state, [&] {
        // The date's placeholder text depends on the connection and is put in for %1, while the
        // exchange uses a plain question mark; the values are bound in that order. The left join
        // keeps trades whose client has no PARTYMST row, which the row count relies on.
        QSqlQuery q = d.con.exec(QStringLiteral("SELECT t.CLIENTCODE, p.PAR_NAME, t.SECURITYNAME, t.MULTIPLIER, "
                                                "t.TRN_QTY, t.TRADEPRICE, t.ROW_ID FROM COTRNMAST t "
                                                "LEFT JOIN PARTYMST p ON p.PAR_CODE = t.CLIENTCODE "
                                                "WHERE t.TRADE_DATE = %1 AND t.EXCHANGE = ?")
                                     .arg(d.con.dateParameter()),
                                 {d.filter.tradeDate, d.filter.exchange});
        q.setForwardOnly(true);
        qint64 rows = 0;
        while (q.next()) {
            // Fetching the seven columns makes the baseline pay for converting the values too, and
            // DoNotOptimize keeps the compiler from dropping reads whose results go unused.
            for (int c = 0; c < 7; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
        if (rows != kListed)
            state.SkipWithError("unexpected row count");
    });
}

void BM_ListTrades(benchmark::State& state)
{
    Desk& d = desk(benchsupport::engineOf(state));
    benchsupport::timeEachIteration(state, [&] {
        if (listTrades(d.con, d.filter).size() != size_t(kListed))
            state.SkipWithError("unexpected row count");
    });
}

void BM_ShowAdd(benchmark::State& state)
{
    Desk& d = desk(benchsupport::engineOf(state));
    // The screen is built and given its date outside the timed part, so only the click and the
    // filling of the grid count.
    tradedit screen(d.con, {});
    screen.Text12->setText(d.filter.tradeDate.toString(QStringLiteral("dd-MM-yyyy")));
    benchsupport::timeEachIteration(state, [&] {
        screen.Command3_Click();
        // The grid holds one row more than there are trades. Because the same screen is clicked
        // again and again, a click that added to the old rows would show up here as a wrong count.
        if (screen.Grid1->rowCount() != kListed + 1)
            state.SkipWithError("unexpected row count");
    });
}

void registerAll()
{
    const int engines = benchsupport::postgresGiven() ? 2 : 1;
    for (int e = 0; e < engines; ++e) {
        // The suffix must match the ones main puts together for its report, and e is the number
        // passed on as the benchmark's argument.
        const std::string engine = e == 0 ? "_Sqlite" : "_Postgres";
        for (auto* b : {benchmark::RegisterBenchmark(("BM_PlainSelect" + engine).c_str(), BM_PlainSelect),
                        benchmark::RegisterBenchmark(("BM_ListTrades" + engine).c_str(), BM_ListTrades),
                        benchmark::RegisterBenchmark(("BM_ShowAdd" + engine).c_str(), BM_ShowAdd)})
            b->Arg(e)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(kRepetitions);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed. A
    // value already set is kept, so the screen can still be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::runBenchmarks(argc, argv, registerAll, [](const benchsupport::TimesReporter& reporter) {
        std::printf("\nRatio to the plain SELECT with client names (best of %d):\n", kRepetitions);
        for (const char* engine : {"_Sqlite", "_Postgres"}) {
            const double plain = reporter.bestOf(std::string("BM_PlainSelect") + engine);
            if (plain <= 0)
                continue;
            std::printf("  %s  select %.1f ms   listing %.1f ms (%.2fx)   Show/Add %.1f ms (%.2fx)\n",
                        engine[1] == 'S' ? "SQLite    " : "PostgreSQL", plain * 1e3,
                        reporter.bestOf(std::string("BM_ListTrades") + engine) * 1e3,
                        reporter.bestOf(std::string("BM_ListTrades") + engine) / plain,
                        reporter.bestOf(std::string("BM_ShowAdd") + engine) * 1e3,
                        reporter.bestOf(std::string("BM_ShowAdd") + engine) / plain);
        }
    });
}
