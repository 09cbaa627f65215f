// The day start's NCDEX position step copying the back office's open
// positions: 500,000 back-office trades of 10,000 clients in 300 contracts,
// netted per client and contract by the back office's database, against the
// same INSERT ... SELECT ... GROUP BY run by hand on the desk's connection.
// SQLite always; PostgreSQL when KELVORA_TEST_PGHOST names a server.
#include "bench/daystart/daystartbench.h"
#include "daystart/positionsteps.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"

#include <QDate>
#include <QLocale>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using benchsupport::Engine;
using benchsupport::engineOf;

constexpr int kTrades = 500000;
constexpr int kClients = 10000;
// With the three expiries below, 100 symbols make the 300 contracts. The expiries all fall after
// the work date, so no trade is dropped as expired.
constexpr int kSymbols = 100;
const QDate kWorkDate(2024, 5, 17);
const QDate kExpiries[] = {QDate(2024, 6, 20), QDate(2024, 7, 20), QDate(2024, 8, 20)};

// Takes 0 to 299: the remainder by 100 is the symbol and the quotient the expiry. Contract 205 is
// symbol 005 with the third expiry, FUTCOMS00520AUG2024. The C locale keeps the month names
// English on any system. Prices and trades both use this name, and the hand-written copy joins
// them on it.
QString contract(int c)
{
    return QStringLiteral("FUTCOMS%1%2")
        .arg(c % kSymbols, 3, 10, QLatin1Char('0'))
        .arg(QLocale::c().toString(kExpiries[c / kSymbols], QStringLiteral("ddMMMyyyy")).toUpper());
}

void fillBackOffice(Con3& bo)
{
    CreateBackOfficeTables(bo);
    Transaction tx(bo);
    // PARA is left with a single NCDEX row, as the subquery in byHand must give one value. No
    // generated client is called OWN, so the own-account filter drops no trades.
    bo.exec("DELETE FROM PARA");
    bo.exec("INSERT INTO PARA (EXCHANGE, COMCMID) VALUES ('NCDEX', 'OWN')");
    {
        auto fixes = bo.bulkInsert("PARTYMST_FIXES", {"PARTY_CD", "EXCHANGE"});
        // Every tenth client, C0, C10 and so on, gets no row here. The join on this table then
        // leaves 9,000 clients whose trades can be copied.
        for (int i = 0; i < kClients; ++i)
            if (i % 10)
                fixes->addRow({QStringLiteral("C%1").arg(i), "NCDEX"});
        fixes->finish();
    }
    {
        auto prices = bo.bulkInsert("CODAILYPRICE", {"WDATE", "EXCHANGE", "CONTNAME", "CLOSPRICE"});
        // Two days are priced and differ by one: contract 5 closes at 1006 the day before the work
        // date and at 1007 the day before that. Only the latest may be used, so the copy has to
        // take 1006.
        for (int d = 1; d <= 2; ++d)
            for (int c = 0; c < 3 * kSymbols; ++c)
                prices->addRow({kWorkDate.addDays(-d), "NCDEX", contract(c), 1000 + c + d});
        prices->finish();
    }
    {
        auto trades = bo.bulkInsert("COTRNMAST", {"EXCHANGE", "CLIENTCODE", "INSTRUMENT_TYPE", "SYMBOL", "SECURITYNAME",
                                                  "EXPIRYDATE", "TRADE_DATE", "TRADESTATUS", "TRN_QTY"});
        for (int t = 0; t < kTrades; ++t) {
            // A client comes back every 10,000 trades, and each time the contract moves on by 100,
            // which is the same symbol at the next expiry. Client C1 so trades contracts 7, 107
            // and 207 in turn, and its 50 trades net down to at most three positions.
            const int c = (t * 7) % (3 * kSymbols);
            // Trade dates reach back up to 29 days and never pass the work date. Every fiftieth
            // trade is marked BF, which the copy filters out. Every third one sells: trade 3 has
            // quantity -4 and trade 4 has 5.
            trades->addRow({"NCDEX", QStringLiteral("C%1").arg(t % kClients), "FUTCOM",
                            QStringLiteral("S%1").arg(c % kSymbols, 3, 10, QLatin1Char('0')), contract(c),
                            kExpiries[c / kSymbols], kWorkDate.addDays(-(t % 30)), t % 50 ? "11" : "BF",
                            (t % 3 ? 1 : -1) * (1 + t % 9)});
        }
        trades->finish();
    }
    tx.commit();
}

class Desk : public BackOfficeDesk {
public:
    explicit Desk(Engine engine)
        : BackOfficeDesk(QStringLiteral("bench_positioncopy"), engine, fillBackOffice)
    {
    }

    // Runs the position step with its back-office part on and returns the count it reports. A
    // failed step is thrown, so it cannot be timed as a short run.
    qint64 step()
    {
        daystart::PositionStepArgs args;
        args.FromBO = true;
        const daystart::StepResult r =
            daystart::ImportNcdexPositions(con, {"BOFFICE", "SYSADM", kWorkDate, "N1", iniPath()}, args);
        if (!r.ok)
            throw std::runtime_error(r.error.toStdString());
        return r.count;
    }

    // The copy as one statement, typed by hand: the same filters, grouping and price.
    qint64 byHand()
    {
        // The text stands in the statement three times, and each needs its own bound work date in
        // the list at the end.
        const QString d = con.dateParameter();
        Transaction tx(con);
        // The rows of an earlier copy, status 13, are removed first, so that repeated runs do not
        // pile up. The unqualified COTRNMAST is the desk's own table; the back office's is reached
        // through backOfficeTable.
        con.exec("DELETE FROM POSITION WHERE EXCHANGE = 'NCDEX'");
        con.exec("DELETE FROM COTRNMAST WHERE TRADESTATUS = '13' AND EXCHANGE = 'NCDEX'");
        // Trades are summed per client and contract, and the sign of the sum sets the side: 5 and
        // -8 net to -3 with BUYSELLIND 2. A sum of zero leaves no row. The price joins from the
        // left, so a contract without one is still copied, at 0. The price is in the grouping only
        // because it is selected; one price per contract does not split a group.
        const qint64 rows = con.execCounted(
            QStringLiteral(
                "INSERT INTO COTRNMAST (TRADE_DATE, TRADENO, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                "STRIKEPRICE, OPTIONTYPE, SECURITYNAME, BOOKTYPE, BOOKTYPENAME, MKT_TYPE, BUYSELLIND, TRN_QTY, "
                "TRADEPRICE, NETPRICE, CLIENTCODE, OPENCLOSFLAG, ORGCLIENTID, TRN_BROK, BROKROUND, EXCHANGE, "
                "MULTIPLIER, IMP_FLAG) "
                "SELECT %1, 0, '13', t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, COALESCE(t.STRIKEPRICE, 0), "
                "COALESCE(t.OPTIONTYPE, 'FF'), t.SECURITYNAME, 'RL', 'RL', '01', "
                "CASE WHEN SUM(t.TRN_QTY) < 0 THEN '2' ELSE '1' END, SUM(t.TRN_QTY), COALESCE(p.CLOSPRICE, 0), "
                "COALESCE(p.CLOSPRICE, 0), t.CLIENTCODE, 'OPEN', t.CLIENTCODE, 0, 0, 'NCDEX', 1, 'Y' "
                "FROM %2 t LEFT JOIN %3 p ON p.CONTNAME = t.SECURITYNAME AND p.EXCHANGE = t.EXCHANGE "
                "AND p.WDATE = (SELECT MAX(WDATE) FROM %3 WHERE EXCHANGE = 'NCDEX') "
                "JOIN %4 f ON f.PARTY_CD = t.CLIENTCODE AND f.EXCHANGE = t.EXCHANGE "
                "WHERE t.EXCHANGE = 'NCDEX' AND t.TRADE_DATE <= %1 AND t.EXPIRYDATE >= %1 "
                "AND t.TRADESTATUS NOT IN ('BF', 'CF') "
                "AND t.CLIENTCODE <> (SELECT COMCMID FROM %5 WHERE EXCHANGE = 'NCDEX') "
                "GROUP BY t.CLIENTCODE, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, p.CLOSPRICE, "
                "COALESCE(t.STRIKEPRICE, 0), COALESCE(t.OPTIONTYPE, 'FF') HAVING SUM(t.TRN_QTY) <> 0")
                .arg(d, backOfficeTable("COTRNMAST"), backOfficeTable("CODAILYPRICE"),
                     backOfficeTable("PARTYMST_FIXES"), backOfficeTable("PARA")),
            {kWorkDate, kWorkDate, kWorkDate});
        tx.commit();
        return rows;
    }
};

Desk& deskOn(Engine engine)
{
    return benchsupport::keptDesk<Desk>(engine, [engine] {
        auto d = std::make_unique<Desk>(engine);
        // This run also leaves one copy on the desk, so each timed pass starts by deleting an
        // earlier one.
        d->step(); // attached once per connection, as in a running desk
        return d;
    });
}

// One body serves both variants, so the step and the hand-written statement meet the same desk and
// data. The row count is reported with the time and shows whether both copied equally much.
void BM_NcdexBackOfficeCopy(benchmark::State& state, bool byHand)
{
    try {
        Desk& desk = deskOn(engineOf(state));
        qint64 rows = 0;
        benchsupport::timeEachIteration(state, [&] { rows = byHand ? desk.byHand() : desk.step(); });
        state.counters["rows"] = double(rows);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// Takes the number given as the benchmark's engine argument, 0 for SQLite and anything else for
// PostgreSQL.
const char* engineName(int engine)
{
    return engine ? "Postgres" : "Sqlite";
}

} // namespace

void registerPositionCopyBenchmarks()
{
    const bool postgres = benchsupport::postgresGiven();
    for (int engine = 0; engine <= (postgres ? 1 : 0); ++engine) {
        for (const bool byHand : {false, true}) {
            // The names are built the same way in printPositionCopyRatios, for example
            // BM_NcdexBackOfficeCopy/Sqlite/Step, and the two must change together.
            const std::string name =
                std::string("BM_NcdexBackOfficeCopy/") + engineName(engine) + (byHand ? "/ByHand" : "/Step");
            benchmark::RegisterBenchmark(name.c_str(), BM_NcdexBackOfficeCopy, byHand)
                ->Arg(engine)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    }
}

// Five iterations without repetitions report one time per name, their mean, so bestOf has a single
// value to choose from. Both engines are tried, and one without a time for the hand-written copy
// prints no line.
void printPositionCopyRatios(const benchsupport::TimesReporter& reporter)
{
    std::printf("\nNCDEX back-office copy of %d trades, mean of 5:\n", kTrades);
    for (int engine = 0; engine <= 1; ++engine) {
        auto best = [&](const char* what) {
            return reporter.bestOf(std::string("BM_NcdexBackOfficeCopy/") + engineName(engine) + "/" + what);
        };
        const double step = best("Step"), byHand = best("ByHand");
        if (byHand > 0)
            std::printf("  %-9s step %.3f s, INSERT ... SELECT by hand %.3f s: %.2fx\n", engineName(engine), step,
                        byHand, step / byHand);
    }
}
