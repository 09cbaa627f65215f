// The user-ID file import: a 20,000-line file replacing COBRANCHFILE (full
// of the same rows, as on a working day), beside `sqlite3 .import` of the
// same file into a table of its shape. Repetitions run interleaved at
// random; the ratios at the end compare the best repetitions.
// SQLite always; PostgreSQL when KELVORA_TEST_PGHOST names a server.
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "masters/useridfile.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

using benchsupport::Engine;

constexpr int kLines = 20000;
constexpr int kRepetitions = 5;

// Line n of a broker's user-ID file: mostly user-id mappings, with the
// accepted ids and code prefixes among them.
QByteArray userIdLine(int n)
{
    static const char* const exchanges[] = {"MCX", "NCDEX", "TAVRO"};
    const QString exchange = QLatin1String(exchanges[n % 3]);
    const QString user = QStringLiteral("U%1").arg(n, 6, 10, QLatin1Char('0'));
    QString line;
    // The remainder of n by 20 picks the kind of row: 0, 1 and 2 take one line in twenty each, so
    // 20,000 lines hold 1,000 of each special kind and 17,000 mappings. Each branch writes seven
    // fields, one for each column of the shell's table.
    switch (n % 20) {
    case 0:
        line = QStringLiteral("%1,%2,,A,N,,").arg(exchange, user);
        break;
    case 1:
        line = QStringLiteral("%1,CL%2,,V,N,,").arg(exchange).arg(n);
        break;
    case 2:
        line = QStringLiteral("%1,%2,PF%3,P,N,PRO,").arg(exchange, user).arg(n % 100);
        break;
    default:
        line = QStringLiteral("%1,%2,C%3,,N,OWN%4,ID%5").arg(exchange, user).arg(n % 5000, 5, 10, QLatin1Char('0'))
                   .arg(n % 40).arg(n % 1000);
    }
    return line.toUtf8() + '\n';
}

class Desk : public benchsupport::TempDesk {
public:
    // The base class is constructed first, so path() can be used in this body. The file is written
    // once per desk, outside the timed part of either benchmark.
    explicit Desk(Engine engine)
        : TempDesk(QStringLiteral("bench_userids"), engine)
    {
        QFile file(userIdFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the user-ID file");
        for (int n = 0; n < kLines; ++n)
            file.write(userIdLine(n));
    }
    QString userIdFile() const { return path(QStringLiteral("userids.txt")); }
};

Desk& desk(Engine engine)
{
    return benchsupport::keptDesk<Desk>(engine, [engine] { return std::make_unique<Desk>(engine); });
}

void BM_UserIdFileImport(benchmark::State& state)
{
    Desk& d = desk(benchsupport::engineOf(state));
    for (auto _ : state) {
        ::sync();
        QElapsedTimer t;
        t.start();
        // Nothing here empties COBRANCHFILE between runs, so from the second run on the import
        // meets the rows that the run before left.
        const qint64 loaded = masters::importUserIdFile(d.con, d.userIdFile());
        state.SetIterationTime(benchsupport::secondsOf(t));
        // An import that added to the old rows instead of replacing them would leave 40,000 after
        // the second run and be marked as failed. The count is taken after the time is recorded,
        // so it does not weigh on the result.
        if (loaded != kLines || d.con.scalar(QStringLiteral("SELECT COUNT(*) FROM COBRANCHFILE")).toLongLong() != kLines)
            state.SkipWithError("the file was not loaded whole");
    }
}

void BM_SqliteShellImport(benchmark::State& state)
{
    Desk& d = desk(Engine::Sqlite);
    for (auto _ : state) {
        // The shell appends to an existing table, so a leftover one would spoil the row count. The
        // table must also exist before the import, or the shell would take the file's first line
        // as column names.
        d.con.exec("DROP TABLE IF EXISTS SHELL_IMPORT");
        d.con.exec("CREATE TABLE SHELL_IMPORT (EXCHANGE TEXT, BRANCHCODE TEXT, CLIENTID TEXT, RECORDTYPE TEXT, "
                   "STATION TEXT, PROCLIENT TEXT, IDNAME TEXT)");
        ::sync();
        const double secs =
            benchsupport::timedSqliteShellImport(d.con.settings().sqlitePath, d.userIdFile(), "SHELL_IMPORT");
        // A negative time stands for a failed import; it is recorded as zero and reported as an
        // error just below.
        state.SetIterationTime(std::max(secs, 0.0));
        if (secs < 0 || d.con.scalar("SELECT COUNT(*) FROM SHELL_IMPORT").toLongLong() != kLines)
            state.SkipWithError("the shell's import failed");
    }
}

void registerAll()
{
    const bool postgres = benchsupport::postgresGiven();
    for (int engine = 0; engine <= (postgres ? 1 : 0); ++engine) {
        // The report in main looks the times up by these exact names, so both places must change
        // together.
        const std::string name = engine ? "BM_UserIdFileImport/PostgreSQL" : "BM_UserIdFileImport/SQLite";
        benchmark::RegisterBenchmark(name.c_str(), BM_UserIdFileImport)
            ->Arg(engine)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(kRepetitions);
    }
    benchmark::RegisterBenchmark("BM_SqliteShellImport", BM_SqliteShellImport)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kRepetitions);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    // The flag goes in right after the program's name, so a flag given on the command line comes
    // later and overrides it.
    args.insert(args.begin() + 1, interleaved);
    return benchsupport::runBenchmarks(
        int(args.size()), args.data(), registerAll, [](const benchsupport::TimesReporter& reporter) {
            const double shell = reporter.bestOf("BM_SqliteShellImport");
            // Without a shell time, as when a filter leaves that benchmark out, there is nothing
            // to divide by.
            if (shell <= 0)
                return;
            std::printf("\nUser-ID file import against sqlite3 .import of it (best of %d):\n", kRepetitions);
            std::printf("  .import %.1f ms\n", shell * 1000);
            for (const char* name : {"BM_UserIdFileImport/SQLite", "BM_UserIdFileImport/PostgreSQL"}) {
                const double s = reporter.bestOf(name);
                if (s > 0)
                    std::printf("  %-32s %.1f ms (%.2fx)\n", name, s * 1000, s / shell);
            }
        });
}
