// The data refresh screen's two writes, on SQLite and (when KELVORA_TEST_PGHOST
// names a server) PostgreSQL:
//   20,000 ticks through the feeder's update routine, each committing alone,
//   against the same ticks as a prepared UPDATE ... WHERE TOKEN = ? of the
//   same columns (1,000 tokens in each broadcast table);
//   the full wipe of a generated broker's day (500,000 trades, the day's
//   tables holding them as a capture leaves them, prices, deposits, risk
//   parameters) against deleting the same tables and dropping the day's
//   tables by hand in one transaction. The day is put back between runs.
// Prints each ratio to its floor at the end.
#include "bench/daystart/daystartbench.h"
#include "bench/support/benchsupport.h"
#include "daystart/daywipe.h"
#include "daystart/liverates.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tools/brokerday/brokerday.h"
#include "tools/feedsim/livefeed.h"
#include "tools/riskgen/riskparameters.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using benchsupport::Engine;

// Both tick benchmarks send this same number, so their times divide directly into a ratio.
constexpr int kTicks = 20000;
constexpr int kTokens = 1000;
// One default day gives the ticks their date, the wipe its dates and the day tables their names;
// these must agree for the wipe to meet the generated data.
const brokerday::BrokerDay kDay{};

// The result becomes part of the benchmark names, so registration and the ratio lookup both depend
// on this spelling.
const char* engineName(Engine engine)
{
    return engine == Engine::Postgres ? "Postgres" : "Sqlite";
}

// ---- ticks ----

class TickDesk : public benchsupport::TempDesk {
public:
    // Fills both broadcast tables and builds all ticks in advance, so that neither benchmark
    // spends timed work on generating them.
    explicit TickDesk(Engine engine)
        : TempDesk(QStringLiteral("bench_ticks"), engine)
    {
        // The signature must be the one that BM_TicksThroughRoutine names when it makes its call.
        daystart::PutLiveRatesInPlace(con, daystart::LiveRateSignature::Old);
        Transaction tx(con);
        auto mcx = con.bulkInsert("SECUMCX", {"INSTRUMENT", "TOKEN", "SYMBM", "EXPDATE", "CALLPUT", "STRIKE"});
        // Tokens run from 1 to 1,000 in both tables, so token 5 is S5 in SECUMCX and N5 in
        // SECUNCDX. Only a tick's exchange tells which row is meant.
        for (int t = 1; t <= kTokens; ++t)
            mcx->addRow({"FUTCOM", t, QStringLiteral("S%1").arg(t), QDate(2024, 2, 5), "FF", 0});
        mcx->finish();
        // The first bulk insert is released before the second begins, since a PostgreSQL
        // connection carries one COPY at a time.
        mcx.reset();
        auto ncdex = con.bulkInsert("SECUNCDX", {"TOKEN", "INSTRUMENT", "SYMBL", "EXPDATE"});
        for (int t = 1; t <= kTokens; ++t)
            ncdex->addRow({t, "FUTCOM", QStringLiteral("N%1").arg(t), QDate(2024, 2, 20)});
        ncdex->finish();
        ncdex.reset();
        tx.commit();
        feedsim::TickSource source(7);
        // The source takes its tokens from the tables, so it is loaded after they are filled.
        source.loadTokens(con);
        const QDateTime now(kDay.tradeDate, QTime(11, 0));
        // Ticks lie 10 ms apart, so the 20,000 of them run from 11:00:00 to 11:03:19.990.
        for (int i = 0; i < kTicks; ++i)
            ticks.push_back(source.next(now.addMSecs(i * 10)));
    }
    std::vector<daystart::LiveTick> ticks;
};

TickDesk& tickDesk(Engine engine)
{
    // Both tick benchmarks share one desk per engine and so send identical ticks to the same rows.
    return benchsupport::keptDesk<TickDesk>(engine, [engine] { return std::make_unique<TickDesk>(engine); });
}

void BM_TicksThroughRoutine(benchmark::State& state, Engine engine)
{
    try {
        TickDesk& desk = tickDesk(engine);
        // The call is set up before timing starts, so the measured part is the sending alone. No
        // transaction is opened around the loop, as one would spare the per-tick commit that is
        // being measured.
        daystart::LiveRateCall call(desk.con, daystart::LiveRateSignature::Old);
        benchsupport::timeEachIteration(state, [&] {
            for (const daystart::LiveTick& t : desk.ticks)
                call.send(t);
        });
    } catch (const DbError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

// The floor for the routine: one statement per exchange, prepared outside the timing, and again no
// surrounding transaction.
void BM_TicksAsPreparedUpdate(benchmark::State& state, Engine engine)
{
    try {
        TickDesk& desk = tickDesk(engine);
        // The placeholders are bound by position: eight values in this order, then the token. A
        // column added here needs its value at the same place in the list below.
        const QString set = "SET RATE = ?, HIGH = ?, LOW = ?, AVGRATE = ?, TRDQTY = ?, CLOSERATE = ?, LTIME = ?, "
                            "TRNDATE = ? WHERE TOKEN = ?";
        QSqlQuery mcx = desk.con.prepare("UPDATE SECUMCX " + set);
        QSqlQuery ncdex = desk.con.prepare("UPDATE SECUNCDX " + set);
        // The tick's time is in seconds, counted from 1970 for MCX and from 1980 for NCDEX. A time
        // of 86,400 gives 2 January 1970 for the one and 2 January 1980 for the other.
        const QDateTime mcxEpoch(QDate(1970, 1, 1), QTime(0, 0));
        const QDateTime ncdexEpoch(QDate(1980, 1, 1), QTime(0, 0));
        benchsupport::timeEachIteration(state, [&] {
            for (const daystart::LiveTick& t : desk.ticks) {
                // Every tick not marked M goes to SECUNCDX.
                const bool isMcx = t.exchange == QLatin1Char('M');
                Con3::execPrepared(isMcx ? mcx : ncdex,
                                   {t.rate, t.high, t.low, t.average, t.tradedQuantity, t.close, t.time,
                                    (isMcx ? mcxEpoch : ncdexEpoch).addSecs(t.time), t.token});
            }
        });
    } catch (const DbError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

// ---- the wipe ----

// The generated day, its day tables filled as a capture leaves them, and a
// copy of every table the wipe touches to put the day back from.
class WipeDesk : public benchsupport::TempDesk {
public:
    // The order matters: the day is generated first, the day tables are filled from its COTRNMAST,
    // and the kept copies are taken last, so that they hold the complete state.
    explicit WipeDesk(Engine engine)
        : TempDesk(QStringLiteral("bench_wipe"), engine)
    {
        const brokerday::Counts n = brokerday::fill(con, kDay);
        riskgen::RiskDay risk;
        risk.workDate = kDay.tradeDate;
        riskgen::insertRiskParameters(con, risk);
        for (const char* exchange : {"MCX", "NCDEX", "TAVRO"}) {
            // The name is the exchange followed by the date, so MCX on 5 February 2024 would give
            // MCX05022024.
            const QString day = QString::fromLatin1(exchange) + kDay.tradeDate.toString("ddMMyyyy");
            con.createEmptyCopy("COTRNMAST", day);
            con.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM COTRNMAST WHERE EXCHANGE = ?").arg(day), {exchange});
            m_dayTables << day;
        }
        for (const QString& table : daystart::wipedTables() + m_dayTables) {
            con.createEmptyCopy(table, kept(table));
            con.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(kept(table), table));
        }
        std::printf("generated day (%s): %lld trades, %lld prices, %lld ledger rows, day tables %s\n",
                    engineName(engine), n.trades, n.prices, n.ledgerRows, qPrintable(m_dayTables.join(", ")));
    }

    // Restores the tables from their kept copies in one transaction. It works both before the
    // first wipe, when all tables still stand, and after a wipe that has dropped the day tables.
    void putTheDayBack()
    {
        Transaction tx(con);
        for (const QString& table : daystart::wipedTables() + m_dayTables) {
            // A table that still exists is emptied, since its rows would otherwise be doubled; a
            // dropped one is created again from the layout of its copy.
            if (con.tableExists(table))
                con.exec(QStringLiteral("DELETE FROM %1").arg(table));
            else
                con.createEmptyCopy(kept(table), table);
            con.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(table, kept(table)));
        }
        tx.commit();
    }

    // The floor for the wipe: plain deletes and drops in a single transaction. It expects every
    // day table to exist, which putTheDayBack ensures before each run.
    void deleteByHand()
    {
        Transaction tx(con);
        for (const QString& table : daystart::wipedTables())
            con.exec(QStringLiteral("DELETE FROM %1").arg(table));
        for (const QString& table : m_dayTables)
            con.exec(QStringLiteral("DROP TABLE %1").arg(table));
        tx.commit();
    }

private:
    // The dollar sign is taken out of the copy's name, so A$B is kept as KEPT_AB. Two tables whose
    // names differ only by that sign would share one copy.
    static QString kept(const QString& table) { return QStringLiteral("KEPT_") + QString(table).remove('$'); }
    QStringList m_dayTables;
};

// Puts the day back before each pass and outside the timer, because a wipe leaves nothing for the
// next one to delete. A database error ends the benchmark with its message and lets the others
// run.
void timedWipe(benchmark::State& state, Engine engine, const std::function<void(WipeDesk&)>& wipe)
{
    try {
        WipeDesk& desk = benchsupport::keptDesk<WipeDesk>(engine, [engine] { return std::make_unique<WipeDesk>(engine); });
        for (auto _ : state) {
            desk.putTheDayBack();
            QElapsedTimer t;
            t.start();
            wipe(desk);
            state.SetIterationTime(benchsupport::secondsOf(t));
        }
    } catch (const DbError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

void BM_FullWipe(benchmark::State& state, Engine engine)
{
    timedWipe(state, engine, [](WipeDesk& desk) {
        // Both dates are the generated trade date, the one the day tables are named by.
        daystart::WipeDayData(desk.con, daystart::WipeScope::Everything, kDay.tradeDate, kDay.tradeDate);
    });
}

void BM_DeleteByHand(benchmark::State& state, Engine engine)
{
    timedWipe(state, engine, [](WipeDesk& desk) { desk.deleteByHand(); });
}

// Registration and printing both build names here, for example BM_Wipe/Sqlite/Full, so the two
// cannot drift apart.
std::string nameOf(const char* bench, Engine engine, const char* what)
{
    return std::string(bench) + "/" + engineName(engine) + "/" + what;
}

// SQLite is in the list in every case and PostgreSQL only when a server is given; registration and
// the printed ratios follow the same list.
std::vector<Engine> engines()
{
    std::vector<Engine> all{Engine::Sqlite};
    if (benchsupport::postgresGiven())
        all.push_back(Engine::Postgres);
    return all;
}

} // namespace

void registerDataRefreshBenchmarks()
{
    for (const Engine engine : engines()) {
        // One iteration repeated three times gives three separate times per benchmark, from which
        // the printout takes the best. A single iteration of three passes would report only their
        // mean.
        for (auto* b : {benchmark::RegisterBenchmark(nameOf("BM_Ticks", engine, "Routine").c_str(),
                                                     BM_TicksThroughRoutine, engine),
                        benchmark::RegisterBenchmark(nameOf("BM_Ticks", engine, "PreparedUpdate").c_str(),
                                                     BM_TicksAsPreparedUpdate, engine),
                        benchmark::RegisterBenchmark(nameOf("BM_Wipe", engine, "Full").c_str(), BM_FullWipe, engine),
                        benchmark::RegisterBenchmark(nameOf("BM_Wipe", engine, "ByHand").c_str(), BM_DeleteByHand,
                                                     engine)})
            b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    }
}

// Each ratio is the program's way over its floor: 3.0 s against 2.0 s prints 1.50x. A floor
// without a time is skipped, which also avoids dividing by zero.
void printDataRefreshRatios(const benchsupport::TimesReporter& reporter)
{
    std::printf("\nData refresh, best of 3:\n");
    for (const Engine engine : engines()) {
        auto best = [&](const char* bench, const char* what) { return reporter.bestOf(nameOf(bench, engine, what)); };
        const double routine = best("BM_Ticks", "Routine");
        const double update = best("BM_Ticks", "PreparedUpdate");
        const double wipe = best("BM_Wipe", "Full");
        const double byHand = best("BM_Wipe", "ByHand");
        if (update > 0)
            std::printf("  %-9s %d ticks: routine %.3f s, prepared UPDATE %.3f s: %.2fx\n", engineName(engine), kTicks,
                        routine, update, routine / update);
        if (byHand > 0)
            std::printf("  %-9s full wipe %.3f s, deleting by hand %.3f s: %.2fx\n", engineName(engine), wipe, byHand,
                        wipe / byHand);
    }
}
