// The client master of 20,000 clients.
//   Keystroke: the client master screen's list refilled as the search text
//   changes ("Client Name" filter, the text typed one letter at a time),
//   measured in turns with the plain SELECT that reads the rows the text
//   matches ("ratio"); painting the rows afterwards is given apart
//   ("paint_ms").
//   Import: a 20,000-line client file imported into an empty client master,
//   and again into a full one (every code there already: nothing added),
//   beside `sqlite3 .import` of the same file into a table of its shape.
//   User-ID file: a 20,000-line file replacing COBRANCHFILE (full of the
//   same rows, as on a working day), beside `sqlite3 .import` of it.
//   Repetitions run interleaved at random; the ratios at the end compare
//   the best repetitions.
// SQLite always; PostgreSQL when KELVORA_TEST_PGHOST names a server
// (KELVORA_TEST_PGPORT, _PGUSER, _PGDATABASE, _PGADMIN as the tests take them).
#include "bench/support/benchsupport.h"
#include "foundation/con3.h"
#include "foundation/ui/gridmodel.h"
#include "masters/clientfile.h"
#include "masters/useridfile.h"
#include "masters/ui/clientmaster.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

using benchsupport::Engine;

constexpr int kClients = 20000;
constexpr int kUserIdLines = 20000;
constexpr int kRepetitions = 5;
// The name typed into the search box, one more letter per benchmark.
const QString kTyped = QStringLiteral("SHARM");

const char* const kFirst[] = {"Sharma", "Shah", "Shree", "Shiv", "Patel", "Gupta", "Agarwal", "Mehta", "Jain",
                              "Reddy", "Iyer", "Nair", "Kapoor", "Malhotra", "Bansal", "Goyal", "Singh", "Verma",
                              "Joshi", "Desai", "Kulkarni", "Rao", "Bhatt", "Chopra", "Saxena"};
const char* const kSecond[] = {"Traders", "Metals", "Agro", "Commodities", "Enterprises", "Brothers", "& Sons",
                               "Exports", "Industries", "Holdings", "Investments", "Bullion"};
const char* const kBranches[] = {"HO1", "NORTH", "SOUTH", "EAST", "WEST", "PUNE", "SURAT", "RAJKOT"};

QString code(int i)
{
    return QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Field i of client line n: a realistic client of a broker's master.
QStringList clientFields(int n, QRandomGenerator& random)
{
    const QString name = QStringLiteral("%1 %2 %3")
                             .arg(QLatin1String(kFirst[random.bounded(int(std::size(kFirst)))]))
                             .arg(QLatin1String(kSecond[random.bounded(int(std::size(kSecond)))]))
                             .arg(n);
    return {code(n),
            name,
            QStringLiteral("%1 Market Yard").arg(random.bounded(1, 400)),
            QStringLiteral("Sector %1").arg(random.bounded(1, 40)),
            n % 3 ? QStringLiteral("Near Station Road") : QString(),
            QStringLiteral("Pin %1").arg(380000 + random.bounded(20000)),
            QStringLiteral("98%1").arg(random.bounded(10000000, 99999999)),
            n % 4 ? QStringLiteral("GRP%1").arg(n % 500) : QString(),
            QLatin1String(kBranches[n % int(std::size(kBranches))]),
            QStringLiteral("Sundry Debtors/Creditors"),
            QStringLiteral("Clients")};
}

// Line n of a broker's user-ID file: mostly user-id mappings, with the
// accepted ids and code prefixes among them.
QByteArray userIdLine(int n)
{
    static const char* const exchanges[] = {"MCX", "NCDEX", "TAVRO"};
    const QString exchange = QLatin1String(exchanges[n % 3]);
    const QString user = QStringLiteral("U%1").arg(n, 6, 10, QLatin1Char('0'));
    QString line;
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
        line = QStringLiteral("%1,%2,C%3,,N,OWN%4,ID%5")
                   .arg(exchange, user)
                   .arg(n % 5000, 5, 10, QLatin1Char('0'))
                   .arg(n % 40)
                   .arg(n % 1000);
    }
    return line.toUtf8() + '\n';
}

// A desk with a client file of kClients lines and a user-ID file of
// kUserIdLines lines beside it.
class Desk : public benchsupport::TempDesk {
public:
    explicit Desk(Engine engine)
        : TempDesk(QStringLiteral("bench_masters"), engine)
    {
        QFile file(clientFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the client file");
        QRandomGenerator random(20240105);
        for (int n = 0; n < kClients; ++n)
            file.write(clientFields(n, random).join(QLatin1Char(',')).toUtf8() + '\n');
        QFile ids(userIdFile());
        if (!ids.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the user-ID file");
        for (int n = 0; n < kUserIdLines; ++n)
            ids.write(userIdLine(n));
    }

    QString clientFile() const { return path(QStringLiteral("clients.txt")); }
    QString userIdFile() const { return path(QStringLiteral("userids.txt")); }

    void emptyMaster() { con.exec(QStringLiteral("DELETE FROM PARTYMST")); }
    masters::ClientImport import()
    {
        const masters::ClientImport r = masters::importClients(con, clientFile());
        if (r.lines != kClients)
            throw std::runtime_error("the file was not read whole");
        return r;
    }
    // The client master full, with the statuses, sub-branches and limits the screen shows.
    void fillMaster()
    {
        if (con.scalar(QStringLiteral("SELECT COUNT(*) FROM PARTYMST")).toInt() == kClients)
            return;
        emptyMaster();
        import();
        con.exec(QStringLiteral("UPDATE PARTYMST SET STATUS = 'ACTIVE', LIMIT_PER = 80, SUBBRANCHIND = BRANCHIND"));
    }
};

Desk& desk(Engine engine)
{
    return benchsupport::keptDesk<Desk>(engine, [engine] { return std::make_unique<Desk>(engine); });
}

// The plain read of what the typed text matches: every value of every row.
qint64 readPlain(Con3& con, const QString& typed)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT PAR_CODE, PAR_NAME, BRANCHIND, GROUPCLIENT, MOBILENOS, EMAILNO, "
                                          "STATUS, SUBBRANCHIND FROM PARTYMST WHERE PAR_CODE IS NOT NULL "
                                          "AND UPPER(PAR_NAME) LIKE ?"),
                           {typed.toUpper() + QLatin1Char('%')});
    qint64 rows = 0;
    while (q.next()) {
        for (int c = 0; c < 8; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

void BM_KeystrokeBesidePlainSelect(benchmark::State& state)
{
    const Engine engine = benchsupport::engineOf(state);
    const QString typed = kTyped.left(int(state.range(1)));
    Desk& d = desk(engine);
    d.fillMaster();
    ClientMaster screen(d.con);
    screen.Option7->setChecked(true);
    screen.resize(1400, 700);
    screen.show();
    QApplication::processEvents();

    double plainSeconds = 0;
    double refillSeconds = 0;
    double paintSeconds = 0;
    qint64 matched = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        // The text before the keystroke: one letter more (the keystroke is a
        // backspace) or, for the first letter, none.
        screen.Text7->setText(typed.isEmpty() ? QStringLiteral("S") : typed + QLatin1Char('X'));
        clock.start();
        matched = readPlain(d.con, typed);
        const qint64 plain = clock.nsecsElapsed();
        clock.restart();
        screen.Text7->setText(typed);
        const qint64 refill = clock.nsecsElapsed();
        clock.restart();
        screen.Grid1->viewport()->repaint();
        paintSeconds += clock.nsecsElapsed() / 1e9;
        plainSeconds += plain / 1e9;
        refillSeconds += refill / 1e9;
        state.SetIterationTime(refill / 1e9);
        if (screen.list->entryCount() != matched)
            state.SkipWithError("the list and the SELECT differ");
    }
    const double n = double(state.iterations());
    state.counters["rows"] = double(matched);
    state.counters["plain_ms"] = plainSeconds / n * 1000;
    state.counters["refill_ms"] = refillSeconds / n * 1000;
    state.counters["paint_ms"] = paintSeconds / n * 1000;
    state.counters["ratio"] = refillSeconds / plainSeconds;
    state.SetLabel(QStringLiteral("%1 \"%2\"").arg(engine == Engine::Sqlite ? "SQLite" : "PostgreSQL", typed).toStdString());
}

void BM_ImportIntoEmptyMaster(benchmark::State& state)
{
    Desk& d = desk(benchsupport::engineOf(state));
    for (auto _ : state) {
        d.emptyMaster();
        ::sync();
        QElapsedTimer t;
        t.start();
        const masters::ClientImport r = d.import();
        state.SetIterationTime(benchsupport::secondsOf(t));
        if (r.added != kClients)
            state.SkipWithError("not every client was added");
    }
}

void BM_ImportIntoFullMaster(benchmark::State& state)
{
    Desk& d = desk(benchsupport::engineOf(state));
    d.fillMaster();
    for (auto _ : state) {
        ::sync();
        QElapsedTimer t;
        t.start();
        const masters::ClientImport r = d.import();
        state.SetIterationTime(benchsupport::secondsOf(t));
        if (r.added != 0)
            state.SkipWithError("a client was added twice");
    }
}

void BM_UserIdFileImport(benchmark::State& state)
{
    Desk& d = desk(benchsupport::engineOf(state));
    for (auto _ : state) {
        ::sync();
        QElapsedTimer t;
        t.start();
        const qint64 loaded = masters::importUserIdFile(d.con, d.userIdFile());
        state.SetIterationTime(benchsupport::secondsOf(t));
        if (loaded != kUserIdLines
            || d.con.scalar(QStringLiteral("SELECT COUNT(*) FROM COBRANCHFILE")).toLongLong() != kUserIdLines)
            state.SkipWithError("the file was not loaded whole");
    }
}

// `sqlite3 .import` of `file` into a new table of text columns named as `columns`.
void shellImport(benchmark::State& state, const QStringList& columnNames, const QString& file, qint64 lines)
{
    Desk& d = desk(Engine::Sqlite);
    QStringList columns;
    for (const QString& c : columnNames)
        columns << c + QStringLiteral(" TEXT");
    for (auto _ : state) {
        d.con.exec("DROP TABLE IF EXISTS SHELL_IMPORT");
        d.con.exec(QStringLiteral("CREATE TABLE SHELL_IMPORT (%1)").arg(columns.join(", ")));
        ::sync();
        const double secs = benchsupport::timedSqliteShellImport(d.con.settings().sqlitePath, file, "SHELL_IMPORT");
        state.SetIterationTime(std::max(secs, 0.0));
        if (secs < 0 || d.con.scalar("SELECT COUNT(*) FROM SHELL_IMPORT").toLongLong() != lines)
            state.SkipWithError("the shell's import failed");
    }
}

void BM_SqliteShellImport(benchmark::State& state)
{
    shellImport(state, masters::clientFileColumns(), desk(Engine::Sqlite).clientFile(), kClients);
}

void BM_SqliteShellUserIdImport(benchmark::State& state)
{
    shellImport(state, masters::userIdFileColumns(), desk(Engine::Sqlite).userIdFile(), kUserIdLines);
}

void registerAll()
{
    const bool postgres = benchsupport::postgresGiven();
    for (int engine = 0; engine <= (postgres ? 1 : 0); ++engine) {
        for (int letters = 0; letters <= kTyped.size(); ++letters) {
            benchmark::RegisterBenchmark("BM_KeystrokeBesidePlainSelect", BM_KeystrokeBesidePlainSelect)
                ->Args({engine, letters})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
        const std::string on = engine ? "/PostgreSQL" : "/SQLite";
        for (auto* b : {benchmark::RegisterBenchmark(("BM_ImportIntoEmptyMaster" + on).c_str(), BM_ImportIntoEmptyMaster),
                        benchmark::RegisterBenchmark(("BM_ImportIntoFullMaster" + on).c_str(), BM_ImportIntoFullMaster),
                        benchmark::RegisterBenchmark(("BM_UserIdFileImport" + on).c_str(), BM_UserIdFileImport)})
            b->Arg(engine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
    }
    for (auto* b : {benchmark::RegisterBenchmark("BM_SqliteShellImport", BM_SqliteShellImport),
                    benchmark::RegisterBenchmark("BM_SqliteShellUserIdImport", BM_SqliteShellUserIdImport)})
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::runInterleavedBenchmarks(argc, argv, registerAll, [](const benchsupport::TimesReporter& reporter) {
            // Each file's imports against the shell's import of the same file.
            const auto compare = [&](const char* file, const char* shellRun, std::initializer_list<const char*> runs) {
                const double shell = reporter.bestOf(shellRun);
                if (shell <= 0)
                    return;
                std::printf("\n%s import against sqlite3 .import of it (best of %d):\n", file, kRepetitions);
                std::printf("  .import %.1f ms\n", shell * 1000);
                for (const char* name : runs) {
                    const double s = reporter.bestOf(name);
                    if (s > 0)
                        std::printf("  %-36s %.1f ms (%.2fx)\n", name, s * 1000, s / shell);
                }
            };
            compare("Client file", "BM_SqliteShellImport",
                    {"BM_ImportIntoEmptyMaster/SQLite", "BM_ImportIntoFullMaster/SQLite",
                     "BM_ImportIntoEmptyMaster/PostgreSQL", "BM_ImportIntoFullMaster/PostgreSQL"});
            compare("User-ID file", "BM_SqliteShellUserIdImport",
                    {"BM_UserIdFileImport/SQLite", "BM_UserIdFileImport/PostgreSQL"});
        });
}
