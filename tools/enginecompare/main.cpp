// Fills a generated broker's day into a new SQLite file and into a
// PostgreSQL schema, runs the refresh cycle on each and compares NETPOS,
// SYMBOLMARGIN, LIVEMARGIN and CLIENT_SUMM row for row:
//   kelvora-enginecompare SQLITE-FILE SETTINGS-FILE [--trades N] [--clients N] [--contracts N] [--seed N]
//                         [--date yyyy-mm-dd]
// SETTINGS-FILE is a desk settings file whose [connection] names the
// PostgreSQL database and an empty schema of the user's own. Exit status 0
// when the two engines hold the same rows.
#include "foundation/con3.h"
#include "tools/enginecompare/enginecompare.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

// Returns the exit status, so that main can leave with `return usage()`. Status 2 means bad
// arguments or unfit settings; 1 means a refused target, a database error or a difference.
int usage()
{
    std::fprintf(stderr, "usage: kelvora-enginecompare SQLITE-FILE SETTINGS-FILE [--trades N] [--clients N] "
                         "[--contracts N] [--seed N] [--date yyyy-mm-dd]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's name and the two files make three arguments and each option adds two, so a
    // valid count is odd: `--trades 1000` gives 5, while an option without its value gives 4 and
    // stops here.
    if (args.size() < 3 || args.size() % 2 != 1)
        return usage();
    brokerday::BrokerDay day;
    for (int i = 3; i + 1 < args.size(); i += 2) {
        bool ok = true;
        if (args[i] == "--trades")
            day.trades = args[i + 1].toLongLong(&ok);
        else if (args[i] == "--clients")
            day.clients = args[i + 1].toInt(&ok);
        else if (args[i] == "--contracts")
            day.contracts = args[i + 1].toInt(&ok);
        else if (args[i] == "--seed")
            day.seed = args[i + 1].toULongLong(&ok);
        else if (args[i] == "--date")
            ok = (day.tradeDate = QDate::fromString(args[i + 1], Qt::ISODate)).isValid();
        else
            return usage();
        // Tested after each pair. The defaults pass, so a failure belongs to the pair just read
        // and the message can name it. Zero trades are allowed.
        if (!ok || day.trades < 0 || day.clients < 1 || day.contracts < 10) {
            std::fprintf(stderr, "%s: not a valid value: %s\n", qPrintable(args[i]), qPrintable(args[i + 1]));
            return 2;
        }
    }
    // Tested before the connection opens, because SQLite creates a missing file on opening.
    if (QFileInfo::exists(args[1])) {
        std::fprintf(stderr, "%s exists already; give a new file\n", qPrintable(args[1]));
        return 1;
    }
    try {
        Con3 sqlite;
        ConnectionSettings lite;
        lite.sqlitePath = args[1];
        sqlite.open(lite);
        Con3 postgres;
        const ConnectionSettings server = ConnectionSettings::load(args[2]);
        if (server.engine != ConnectionSettings::Engine::Postgres) {
            std::fprintf(stderr, "%s: [connection] names no PostgreSQL database\n", qPrintable(args[2]));
            return 2;
        }
        postgres.open(server);
        // The fill needs tables without the day's rows, and this one table stands for the whole
        // set. A finished run leaves its tables behind, so the next one needs another empty
        // schema.
        if (postgres.tableExists(QStringLiteral("COTRNMAST"))) {
            std::fprintf(stderr, "schema %s already holds the desk's tables; give an empty one\n",
                         qPrintable(server.schema));
            return 1;
        }
        QStringList messages[2];
        Con3* engines[] = {&sqlite, &postgres};
        for (int e = 0; e < 2; ++e) {
            QElapsedTimer clock;
            clock.start();
            enginecompare::fillDay(*engines[e], day);
            // restart() returns the milliseconds of the fill and starts again from zero, so
            // elapsed() below covers the cycle alone.
            const double filled = double(clock.restart()) / 1000.0;
            messages[e] = enginecompare::runCycle(*engines[e], day);
            std::printf("%s: day filled in %.1f s, cycle in %.1f s\n", e == 0 ? "SQLite" : "PostgreSQL", filled,
                        double(clock.elapsed()) / 1000.0);
        }
        // A box shown on one engine only makes the run fail even when the tables agree.
        bool same = messages[0] == messages[1];
        if (!same)
            std::printf("the cycles said different things:\n  %s\n  %s\n", qPrintable(messages[0].join("; ")),
                        qPrintable(messages[1].join("; ")));
        // Goes on through the remaining tables after a difference, so that one run reports on each
        // of them; once false, `same` stays false.
        for (const QString& table : enginecompare::cycleTables()) {
            const QStringList differences = enginecompare::tableDifferences(sqlite, postgres, table);
            std::printf("%-12s %8lld rows on SQLite, %8lld on PostgreSQL: %s\n", qPrintable(table),
                        static_cast<long long>(enginecompare::rowCount(sqlite, table)),
                        static_cast<long long>(enginecompare::rowCount(postgres, table)),
                        differences.isEmpty() ? "the same, row for row" : "DIFFERENT");
            for (const QString& line : differences)
                std::printf("  %s\n", qPrintable(line));
            same = same && differences.isEmpty();
        }
        return same ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
