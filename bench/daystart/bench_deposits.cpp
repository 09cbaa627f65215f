// The refresh cycle's deposit step against a back office of 10,000 clients
// on three exchanges with 500,000 ledger rows (a sixth of them margin
// entries), 5,000 cash-margin accounts and 20,000 deposited securities:
//   the cycle's call (ledger only), every part on, and the floor: the
//   ledger's own GROUP BY read alone.
// The back office is an attached file on SQLite and a schema of the same
// database on PostgreSQL; the PostgreSQL half runs when KELVORA_TEST_PGHOST
// names a server (KELVORA_TEST_PGPORT, _PGUSER, _PGDATABASE, _PGADMIN as the
// tests take them).
#include "bench/daystart/daystartbench.h"
#include "bench/support/benchsupport.h"
#include "daystart/depositstep.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"

#include <QDate>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

using benchsupport::Engine;
using benchsupport::engineOf;

constexpr int kClients = 10000;
constexpr int kLedgerRows = 500000;
constexpr int kScrips = 200;
const QString kGroup = QStringLiteral("Sundry Debtors/Creditors");
const char* const kExchanges[] = {"MCX", "NCDEX", "TAVRO"};

QString clientCode(int i)
{
    return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
}

void fillBackOffice(Con3& bo)
{
    CreateBackOfficeTables(bo);
    Transaction tx(bo);
    {
        auto clients = bo.bulkInsert("PARTYMST", {"PAR_CODE", "PAR_NAME", "GROUPCODE", "ADJUSTAMT"});
        for (int i = 0; i < kClients; ++i)
            clients->addRow({clientCode(i), clientCode(i), i % 20 == 0 ? QStringLiteral("Other") : kGroup, i % 7});
        clients->finish();
    }
    {
        auto ledger = bo.bulkInsert("PARTYTRN", {"PARTY_CD", "EXCHANGE", "WDATE", "CREDIT", "DEBIT", "SCRIPCD"});
        const QDate start(2024, 1, 1);
        for (int r = 0; r < kLedgerRows; ++r) {
            const int client = r % (kClients + kClients / 2); // a third are cash-margin accounts
            const QString code = client < kClients ? clientCode(client) : QStringLiteral("M%1").arg(client);
            ledger->addRow({code, kExchanges[(r / 7) % 3], start.addDays(r % 150), r % 3 ? 1000.25 : 0.0,
                            r % 3 ? 0.0 : 700.5, r % 6 == 0 ? QStringLiteral("F&OMAR") : QString()});
        }
        ledger->finish();
    }
    {
        auto fixes = bo.bulkInsert("PARTYMST_FIXES", {"PARTY_CD", "EXCHANGE", "CASHMARGINACCOUNTCODE", "SHORTCODE"});
        for (int i = 0; i < kClients / 2; ++i)
            fixes->addRow({clientCode(i), "MCX", QStringLiteral("M%1").arg(kClients + i), QString()});
        fixes->finish();
    }
    {
        // One bulk insert at a time: a PostgreSQL connection has one COPY.
        auto shares = bo.bulkInsert("SHAREMST", {"SH_CODE", "VARIANCE"});
        for (int s = 0; s < kScrips; ++s)
            shares->addRow({QStringLiteral("S%1").arg(s), 50 + s % 50});
        shares->finish();
    }
    {
        auto rates = bo.bulkInsert("RATEFILE", {"RATE_CODE", "WDATE", "CLOS"});
        for (int s = 0; s < kScrips; ++s) {
            for (int d = 0; d < 20; ++d)
                rates->addRow({QStringLiteral("S%1").arg(s), QDate(2024, 5, 1).addDays(d), 100.0 + s + d});
        }
        rates->finish();
    }
    {
        auto deposits = bo.bulkInsert("SECURITYDEPOSIT", {"EXCHANGE", "CLIENTCD", "SCRIPCD", "DQTYCREDIT", "DQTYDEBIT"});
        for (int i = 0; i < 20000; ++i)
            deposits->addRow({kExchanges[i % 2], clientCode(i % kClients), QStringLiteral("S%1").arg(i % kScrips),
                              10 + i % 5, i % 3});
        deposits->finish();
    }
    tx.commit();
    bo.exec("CREATE INDEX PARTYTRN_PARTY_IDX ON PARTYTRN (PARTY_CD, EXCHANGE)");
}

// A prepared desk and its back office, named BOFFICE in its own settings file.
class Desk : public BackOfficeDesk {
public:
    explicit Desk(Engine engine)
        : BackOfficeDesk(QStringLiteral("bench_deposits"), engine, fillBackOffice)
        , m_backOfficeLedger(backOfficeTable(QStringLiteral("PARTYTRN")))
    {
    }

    void importDeposits(const daystart::DepositStepArgs& args)
    {
        const daystart::DepositStepDesk desk{"BOFFICE", "SYSADM", "SYSADM", QDate(2024, 5, 17)};
        const daystart::DepositStepResult r = daystart::ImportDeposits(con, desk, args);
        if (!r.ok)
            throw std::runtime_error(r.error.toStdString());
    }

    qint64 ledgerGroupByAlone()
    {
        QSqlQuery q = con.exec(QStringLiteral("SELECT EXCHANGE, PARTY_CD, SUM(COALESCE(CREDIT, 0) - "
                                              "COALESCE(DEBIT, 0)) FROM %1 GROUP BY EXCHANGE, PARTY_CD")
                                   .arg(m_backOfficeLedger));
        qint64 rows = 0;
        while (q.next())
            ++rows;
        return rows;
    }

private:
    QString m_backOfficeLedger;
};

Desk& deskOn(Engine engine)
{
    return benchsupport::keptDesk<Desk>(engine, [engine] {
        auto d = std::make_unique<Desk>(engine);
        daystart::DepositStepArgs args;
        args.FromBO = true;
        d->importDeposits(args); // attached once per connection, as in a running desk
        return d;
    });
}

template <typename F>
void timed(benchmark::State& state, F&& run)
{
    try {
        Desk& desk = deskOn(engineOf(state));
        benchsupport::timeEachIteration(state, [&] { run(desk); });
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_CycleDepositRefresh(benchmark::State& state)
{
    daystart::DepositStepArgs args;
    args.FromBO = true;
    timed(state, [&args](Desk& desk) { desk.importDeposits(args); });
}

void BM_EveryPartOn(benchmark::State& state)
{
    daystart::DepositStepArgs args;
    args.FromBO = true;
    args.IncludeMargin = args.AddAdjustAmt = args.CashMarginAC = args.SecValue = true;
    args.IgnoreCodes = "C00001,C00002";
    timed(state, [&args](Desk& desk) { desk.importDeposits(args); });
}

void BM_LedgerGroupByAlone(benchmark::State& state)
{
    timed(state, [](Desk& desk) { benchmark::DoNotOptimize(desk.ledgerGroupByAlone()); });
}

} // namespace

void registerDepositBenchmarks()
{
    const bool postgres = benchsupport::postgresGiven();
    for (int engine = 0; engine <= (postgres ? 1 : 0); ++engine) {
        using Bench = void (*)(benchmark::State&);
        const std::pair<const char*, Bench> benches[] = {{"BM_CycleDepositRefresh", BM_CycleDepositRefresh},
                                                         {"BM_EveryPartOn", BM_EveryPartOn},
                                                         {"BM_LedgerGroupByAlone", BM_LedgerGroupByAlone}};
        for (const auto& [name, fn] : benches) {
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(engine)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    }
}
