// Writes a generated MCX trade file:
//   kelvora-tradegen FILE [LINES] [FIRST] [--date yyyy-mm-dd] [--masters DATABASE-FILE]
// LINES defaults to 500000; FIRST > 0 appends lines FIRST.. to FILE, giving the
// same file grown by new trades. --date moves the day (trades and contract
// expiries) to that trade date. --masters also stores the day's contracts and
// clients in a desk's SQLite database (prepared first when new), so that the
// desk can capture the file; rows it holds already are kept.
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tools/gensupport/commandline.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

namespace {

const char* const kUsage =
    "usage: kelvora-tradegen FILE [LINES] [FIRST] [--date yyyy-mm-dd] [--masters DATABASE-FILE]\n"
    "\n"
    "Writes LINES (default 500000) lines of a generated MCX trading day in the\n"
    "exchange's comma layout to FILE: 5,000 clients trading 1,000 futures of the\n"
    "generated contract universe through 100 user ids. With FIRST above 0 it\n"
    "appends lines FIRST onwards, as the exchange's file grows during the day.\n"
    "\n"
    "  --date yyyy-mm-dd          trade date (default 2024-01-05); the expiries follow it\n"
    "  --masters DATABASE-FILE    also store the day's contracts and clients in a\n"
    "                             desk's SQLite database (prepared when new)\n"
    "  -h, --help                 this text\n";

void storeMasters(const QString& databaseFile, const tradegen::McxDay& day)
{
    Con3 con;
    ConnectionSettings settings;
    settings.sqlitePath = databaseFile;
    con.open(settings);
    PrepareDatabase(con);
    const qint64 contracts = tradegen::insertMcxContracts(con, day);
    const qint64 clients = tradegen::insertClients(con, day);
    std::printf("%s: %lld contracts and %lld clients added\n", qPrintable(databaseFile),
                static_cast<long long>(contracts), static_cast<long long>(clients));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gensupport::CommandLine line(app.arguments().mid(1), kUsage);
    if (line.helpAsked())
        return line.printUsage();
    QString mastersFile;
    tradegen::McxDay day;
    if (!line.take(QStringLiteral("--masters"), mastersFile) || !line.takeDate(QStringLiteral("--date"), day.tradeDate))
        return line.usageError();
    const QStringList args = line.positional();
    if (!line.ok() || args.isEmpty() || args.size() > 3)
        return line.usageError();
    bool ok = true;
    const qint64 lines = args.size() > 1 ? args[1].toLongLong(&ok) : 500000;
    bool okFirst = true;
    const qint64 first = args.size() > 2 ? args[2].toLongLong(&okFirst) : 0;
    if (!ok || !okFirst || lines < 0 || first < 0) {
        std::fprintf(stderr, "LINES and FIRST must be whole numbers\n");
        return 2;
    }
    try {
        if (!mastersFile.isEmpty())
            storeMasters(mastersFile, day);
        tradegen::writeMcxLines(args[0], day, first, lines, first > 0);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
