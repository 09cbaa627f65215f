// Each layout's 50,000-line position file, imported by the position import
// against SQLite's own bulk import of the same file (`sqlite3 .import` into a
// table of the file's shape), side by side. The import is measured on a desk
// without opening positions and on one whose 50,000 positions it replaces;
// the MCX exchange file also by the day start's MCX position step.
// Repetitions run interleaved at random, so that a busy machine weighs on
// both sides alike; the ratios at the end compare the best repetitions.
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "daystart/positionsteps.h"
#include "positions/positionimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

using namespace positions;

namespace {

constexpr int kLines = 50000;
constexpr int kRepetitions = 5;
constexpr int kClients = 5000;
constexpr int kSymbols = 100;
// The same day is written as 05JAN2024 into the MCX and NCDEX lines, so a change here must be made
// there too.
const QDate kFileDate(2024, 1, 5);
const QDate kPositionDate(2024, 1, 6);
const QStringList kExpiries = {"05FEB2024", "05MAR2024", "05APR2024"};
// Runs parallel to kExpiries: the same index must give the same date in both lists. The undashed
// form makes up the contract names in COCONTRACTS, the dashed one goes into the expiry field of
// the NCDEX, Dovrel and Marvik files.
const QStringList kDashedExpiries = {"05-FEB-2024", "05-MAR-2024", "05-APR-2024"};

enum class Layout { Mcx, Ncdex, Dovrel, Marvik };

const char* nameOf(Layout l)
{
    switch (l) {
    case Layout::Mcx: return "McxExchange";
    case Layout::Ncdex: return "NcdexExchange";
    case Layout::Dovrel: return "Dovrel";
    case Layout::Marvik: return "Marvik";
    }
    return "";
}

// These counts must match the number of fields that line() writes for each layout, because the
// shell's table gets one column per field.
int fieldsOf(Layout l)
{
    switch (l) {
    case Layout::Mcx: return 29;
    case Layout::Ncdex: return 46;
    case Layout::Dovrel: return 9;
    case Layout::Marvik: return 11;
    }
    return 0;
}

QString symbol(int i)
{
    return QStringLiteral("SYM%1").arg(i % kSymbols, 3, 10, QLatin1Char('0'));
}

QString client(int i)
{
    return QStringLiteral("C%1").arg(i % kClients, 5, 10, QLatin1Char('0'));
}

// Line i of the layout's file: a position of client i in one of 300 contracts.
// The NCDEX file prices each contract at its one settlement price and lists
// a client's contract under two account types, as the exchange's file does.
QByteArray line(Layout layout, int i, QRandomGenerator& random)
{
    const int e = (i / kSymbols) % kExpiries.size();
    // The upper bound is exclusive, so lots run from 1 to 49. Lots and price are drawn before the
    // switch, also where a layout leaves the price unused, so line i takes the same random numbers
    // in each layout.
    const QString lots = QString::number(random.bounded(1, 50));
    const QString price = QString::number(1000 + random.bounded(100000) / 100.0, 'f', 2);
    const int j = i / 2; // the NCDEX file's client and contract
    const int ej = (j / kSymbols) % kExpiries.size();
    // Ten per symbol plus the expiry index keeps the 300 contracts at 300 different prices:
    // contract 250 is SYM050 with index 2, so 1000 + 500 + 2 gives 1502.00.
    const QString settlementPrice = QString::number(1000 + (j % kSymbols) * 10 + ej, 'f', 2);
    QStringList f;
    switch (layout) {
    case Layout::Mcx:
        f = QStringList(29, "0");
        f[0] = "05JAN2024";
        f[1] = "M1001";
        f[4] = client(i);
        f[5] = "FUTCOM";
        f[6] = symbol(i);
        f[7] = kExpiries[e];
        f[8] = f[9] = "";
        // Odd lines carry their lots in field 18 and even lines in field 20, counted from 0; the
        // other one keeps its "0".
        f[i % 2 ? 18 : 20] = lots;
        f[28] = price;
        break;
    case Layout::Ncdex:
        f = QStringList(46, "0");
        f[0] = "05JAN2024";
        f[3] = "CM1";
        f[5] = "TM1";
        f[6] = i % 2 ? "C" : "P";
        f[7] = client(j);
        f[8] = "FUTCOM";
        f[9] = symbol(j);
        f[10] = kDashedExpiries[ej];
        f[11] = f[12] = "";
        f[i % 4 < 3 ? 14 : 16] = lots;
        f[37] = settlementPrice;
        break;
    case Layout::Dovrel:
        // The fifth field is the full contract name with the undashed expiry, such as
        // FUTCOMSYM05005APR2024, built just as the names in COCONTRACTS are. Even lines get
        // negative lots.
        f = {client(i), "FUTCOM", symbol(i), kDashedExpiries[e], "FUTCOM" + symbol(i) + kExpiries[e],
             (i % 2 ? "" : "-") + lots, price, "", ""};
        break;
    case Layout::Marvik:
        // One file mixes both exchanges, odd lines MCX and even lines NCDEX. The lots stand under
        // BUYQTY, and both sell columns stay "0".
        f = {i % 2 ? "MCX" : "NCDEX", client(i), "FUTCOM", symbol(i), kDashedExpiries[e], "", "", lots, price, "0",
             "0"};
        break;
    }
    return f.join(',').toLatin1();
}

void writeFile(const QString& path, Layout layout)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the position file");
    // The fixed seed makes the files the same from run to run, so times of different runs can be
    // compared.
    QRandomGenerator random(20240105);
    // Only this layout has a heading line, which makes its file 50,001 lines long.
    if (layout == Layout::Marvik)
        file.write("EXCHANGE,CLIENT,INSTRUMENT,SYMBOL,EXPIRY,A,B,BUYQTY,BUYRATE,SELLQTY,SELLRATE\n");
    for (int i = 0; i < kLines; ++i)
        file.write(line(layout, i, random) + '\n');
}

// A prepared desk with the contracts of every exchange and one file per layout.
class Desk : public benchsupport::TempDesk {
public:
    Desk()
        : TempDesk(QStringLiteral("bench_positions"))
    {
        // The 900 contracts, three exchanges by 100 symbols by three expiries, go in under one
        // transaction, which spares a commit for each row.
        Transaction t(con);
        for (const char* exchange : {"MCX", "NCDEX", "TAVRO"})
            for (int s = 0; s < kSymbols; ++s)
                for (const QString& expiry : kExpiries)
                    con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, MKTLOT, COMULTIPLIER) VALUES (?, ?, ?, ?)",
                             {"FUTCOM" + symbol(s) + expiry, exchange, 10, 100});
        t.commit();
        for (Layout l : {Layout::Mcx, Layout::Ncdex, Layout::Dovrel, Layout::Marvik})
            writeFile(file(l), l);
    }

    QString file(Layout l) const { return path(QStringLiteral("%1.csv").arg(nameOf(l))); }

    PositionImportResult import(Layout l)
    {
        PositionImportRequest r;
        r.exchange = l == Layout::Ncdex ? "NCDEX" : "MCX";
        // The two exchange files share one layout value and are told apart by r.exchange alone.
        r.layout = l == Layout::Dovrel ? PositionLayout::Dovrel
            : l == Layout::Marvik      ? PositionLayout::Marvik
                                       : PositionLayout::Exchange;
        r.fileDate = kFileDate;
        r.positionDate = kPositionDate;
        r.filePath = file(l);
        r.ncdexMemberId = "N1";
        const PositionImportResult result = importPositions(con, r);
        // Throwing here means a caller never goes on with a refused import, neither in the timed
        // call nor in the one that prepares the positions to be replaced.
        if (result.outcome != PositionImportResult::Outcome::Imported)
            throw std::runtime_error(result.message.toStdString());
        return result;
    }

    void clearPositions()
    {
        con.exec("DELETE FROM COTRNMAST");
        con.exec("DELETE FROM POSITION");
    }
};

Desk& desk()
{
    return benchsupport::keptDesk<Desk>(benchsupport::Engine::Sqlite, [] { return std::make_unique<Desk>(); });
}

void BM_Import(benchmark::State& state, Layout layout, bool replacing)
{
    Desk& d = desk();
    for (auto _ : state) {
        // Clearing comes first in both modes, so no run depends on what another layout left
        // behind. When replacing, the same file is then imported once outside the timed part to
        // supply the rows to be replaced.
        d.clearPositions();
        if (replacing)
            d.import(layout);
        ::sync();
        QElapsedTimer t;
        t.start();
        const PositionImportResult r = d.import(layout);
        state.SetIterationTime(benchsupport::secondsOf(t));
        if (r.records == 0)
            state.SkipWithError("nothing was imported");
    }
}

void BM_DayStartStep(benchmark::State& state)
{
    Desk& d = desk();
    daystart::PositionStepArgs args;
    // The step reads the same MCX file as BM_Import and also starts without positions, so its time
    // compares with the plain import.
    args.FileName = d.file(Layout::Mcx);
    for (auto _ : state) {
        d.clearPositions();
        ::sync();
        QElapsedTimer t;
        t.start();
        const daystart::StepResult r = daystart::ImportMcxPositions(d.con, {}, args);
        state.SetIterationTime(benchsupport::secondsOf(t));
        if (!r.ok || r.count == 0)
            state.SkipWithError(r.ok ? "nothing was imported" : r.error.toStdString().c_str());
    }
}

void BM_SqliteShellImport(benchmark::State& state, Layout layout)
{
    Desk& d = desk();
    QStringList columns;
    for (int i = 0; i < fieldsOf(layout); ++i)
        columns << QStringLiteral("F%1 TEXT").arg(i);
    for (auto _ : state) {
        // The table is shared by layouts with different column counts, and the random order can
        // put any of them before this run, so it is built anew each time.
        d.con.exec("DROP TABLE IF EXISTS SHELL_IMPORT");
        d.con.exec(QStringLiteral("CREATE TABLE SHELL_IMPORT (%1)").arg(columns.join(", ")));
        ::sync();
        const double secs = benchsupport::timedSqliteShellImport(d.con.settings().sqlitePath, d.file(layout), "SHELL_IMPORT");
        state.SetIterationTime(std::max(secs, 0.0));
        // At least kLines rather than exactly that many, since the Marvik heading line is imported
        // as a row too.
        if (secs < 0 || d.con.scalar("SELECT COUNT(*) FROM SHELL_IMPORT").toLongLong() < kLines)
            state.SkipWithError("the shell's import failed");
    }
}

void registerAll()
{
    for (Layout l : {Layout::Mcx, Layout::Ncdex, Layout::Dovrel, Layout::Marvik}) {
        const std::string name = nameOf(l);
        // The arguments after the function are handed on to it: the layout, and for BM_Import
        // whether positions are to be replaced.
        for (auto* b : {benchmark::RegisterBenchmark(("BM_" + name + "/ShellImport").c_str(), BM_SqliteShellImport, l),
                        benchmark::RegisterBenchmark(("BM_" + name + "/Import").c_str(), BM_Import, l, false),
                        benchmark::RegisterBenchmark(("BM_" + name + "/Replace").c_str(), BM_Import, l, true)})
            b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
    }
    // The name starts like those of the MCX layout so that main finds it as base plus
    // "/DayStartStep".
    benchmark::RegisterBenchmark("BM_McxExchange/DayStartStep", BM_DayStartStep)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kRepetitions);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runInterleavedBenchmarks(argc, argv, registerAll, [](const benchsupport::TimesReporter& reporter) {
        std::printf("\nRatio to sqlite3 .import of the same file (best of %d):\n", kRepetitions);
        for (Layout l : {Layout::Mcx, Layout::Ncdex, Layout::Dovrel, Layout::Marvik}) {
            const std::string base = std::string("BM_") + nameOf(l);
            auto time = [&](const char* what) { return reporter.bestOf(base + "/" + what); };
            const double shell = time("ShellImport");
            if (shell <= 0)
                continue;
            std::printf("  %-14s .import %.3f s   import %.3f s (%.2fx)   replacing %.3f s (%.2fx)\n", nameOf(l), shell,
                        time("Import"), time("Import") / shell, time("Replace"), time("Replace") / shell);
            if (l == Layout::Mcx)
                std::printf("  %-14s day-start MCX position step %.3f s (%.2fx)\n", "", time("DayStartStep"),
                            time("DayStartStep") / shell);
        }
    });
}
