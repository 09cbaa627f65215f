// The net position report over a day of 80,000 stored net positions (4,000
// clients in 20 contracts on two exchanges), against the plain query that
// reads the same NETPOS rows and nothing else, on each engine. Repetitions
// run interleaved at random; the ratios at the end compare the best ones.
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/gridrows.h"
#include "reports/positionreports.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using benchsupport::Engine;
using benchsupport::engineName;

constexpr int kClients = 4000;
constexpr int kContracts = 20;
// The expected row count in both benchmarks as well as the number of rows stored, so changing
// either factor keeps the checks right.
constexpr int kRows = kClients * kContracts;
constexpr int kRepetitions = 5;

struct Contract {
    QString exchange;
    QString symbol;
    QDate expiry;
    int lot;
};

// Parity picks the exchange and lot, i % 5 the symbol and i / 5 the month: 7 gives COPPER on
// NCDEX, expiring 5 February 2027, lot 10. Numbers 0 to 19 give distinct contracts; 20 would
// repeat contract 0, so kContracts cannot grow without more symbols or months.
Contract contractOf(int i)
{
    static const char* symbols[] = {"GOLD", "SILVER", "COPPER", "CRUDE", "SOYA"};
    const bool mcx = i % 2 == 0;
    return {mcx ? QStringLiteral("MCX") : QStringLiteral("NCDEX"), QString::fromLatin1(symbols[i % 5]),
            QDate(2027, 1 + (i / 5) % 4, 5), mcx ? 100 : 10};
}

class Desk : public benchsupport::TempDesk {
public:
    explicit Desk(Engine engine)
        : TempDesk(QStringLiteral("bench_reports"), engine)
    {
        // One transaction spans both bulk inserts, and nothing is kept unless commit() below is
        // reached.
        Transaction work(con);
        {
            // The inner block ends this inserter's life before the one for NETPOS is opened on the
            // same connection.
            auto contracts = con.bulkInsert("COCONTRACTS", {"EXCHANGE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "MKTLOT"});
            for (int c = 0; c < kContracts; ++c) {
                const Contract k = contractOf(c);
                contracts->addRow({k.exchange, QStringLiteral("FUTCOM"), k.symbol, k.expiry, k.lot});
            }
            contracts->finish();
        }
        auto rows = con.bulkInsert("NETPOS", {"CODE", "EXCHANGE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "OPTIONTYPE",
                                              "STRIKEPRICE", "BFQTY", "PURQTY", "PUR_VALUE", "SALEQTY", "SALE_VALUE",
                                              "NET_QTY", "NET_VALUE", "CLOSE_RATE", "MTM", "LOTSIZE", "MKTLOT"});
        // The remainder picks the contract and the quotient the client, so each client holds each
        // contract once. Row 27 is client C00001 in contract 7 (lot 10): bought 60, sold 20, rate
        // 1073.5, net 40 worth 42,940, and 4 lots.
        for (int i = 0; i < kRows; ++i) {
            const Contract k = contractOf(i % kContracts);
            // Both quantities are whole lots, so the division by the lot in the last column is
            // exact. They are equal in some rows, such as row 0, so the data holds flat positions
            // too.
            const int bought = (i % 7) * k.lot;
            const int sold = (i % 5) * k.lot;
            const double rate = 1000 + (i % kContracts) * 10.5;
            // The closing rate is one above the trade rate, which is why MTM is simply the net
            // quantity times 1.0.
            rows->addRow({QStringLiteral("C%1").arg(i / kContracts, 5, 10, QLatin1Char('0')), k.exchange,
                          QStringLiteral("FUTCOM"), k.symbol, k.expiry, QStringLiteral("FF"), 0, i % 3, bought,
                          bought * rate, sold, sold * rate, bought - sold, (bought - sold) * rate, rate + 1,
                          (bought - sold) * 1.0, k.lot, (bought - sold) / k.lot});
        }
        rows->finish();
        work.commit();
        // Comes after the commit, so the statistics describe the stored rows before any query is
        // timed.
        con.refreshStatistics({"COCONTRACTS", "NETPOS"});
    }
};

Desk& desk(Engine engine)
{
    return benchsupport::keptDesk<Desk>(engine, [engine] { return std::make_unique<Desk>(engine); });
}

void BM_NetPositionReport(benchmark::State& state)
{
    Desk& d = desk(benchsupport::engineOf(state));
    benchsupport::timeEachIteration(state, [&] {
        const GridRows rows = reports::netPositions(d.con, QStringLiteral("ALL"), QString(), false, false);
        // Demands every stored row, flat positions included; a report that filtered some out would
        // be compared on less work than the plain query.
        if (rows.rowCount() != kRows)
            state.SkipWithError("not every position was listed");
    });
}

void BM_PlainNetposQuery(benchmark::State& state)
{
    Desk& d = desk(benchsupport::engineOf(state));
    benchsupport::timeEachIteration(state, [&] {
        // Selects 17 columns, the number readGridRows is told below; the two must change together.
        // MKTLOT is stored but not read here.
        QSqlQuery query = d.con.exec(
            "SELECT EXCHANGE, CODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, BFQTY, PURQTY, "
            "PUR_VALUE, SALEQTY, SALE_VALUE, NET_QTY, NET_VALUE, CLOSE_RATE, MTM, LOTSIZE FROM NETPOS");
        const GridRows rows = readGridRows(query, 17);
        if (rows.rowCount() != kRows)
            state.SkipWithError("the rows were not read");
    });
}

void registerAll()
{
    benchsupport::registerOnEachEngine(
        {{"BM_NetPositionReport", &BM_NetPositionReport}, {"BM_PlainNetposQuery", &BM_PlainNetposQuery}}, kRepetitions);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runInterleavedBenchmarks(argc, argv, registerAll, [](const benchsupport::TimesReporter& reporter) {
            std::printf("\nNet position report against the plain NETPOS query (best of %d, %d rows):\n", kRepetitions,
                        kRows);
            for (int engine = 0; engine <= 1; ++engine) {
                // The name is the registered one, a slash and the engine's name, so it has to
                // follow registerAll.
                const double plain = reporter.bestOf(std::string("BM_PlainNetposQuery/") + engineName(engine));
                const double report = reporter.bestOf(std::string("BM_NetPositionReport/") + engineName(engine));
                // An engine without a time above zero for both benchmarks is left out of the
                // table, and no division by zero can occur.
                if (plain > 0 && report > 0)
                    std::printf("  %-10s plain %.1f ms, report %.1f ms (%.2fx)\n", engineName(engine), plain * 1000,
                                report * 1000, report / plain);
            }
        });
}
