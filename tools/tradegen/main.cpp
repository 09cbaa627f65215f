// Writes a generated MCX trade file:
//   kelvora-tradegen FILE [LINES] [FIRST] [--masters DATABASE-FILE]
// LINES defaults to 500000; FIRST > 0 appends lines FIRST.. to FILE, giving the
// same file grown by new trades. --masters also stores the day's contracts and
// clients in a desk's SQLite database (prepared first when new), so that the
// desk can capture the file; rows it holds already are kept.
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kelvora-tradegen FILE [LINES] [FIRST] [--masters DATABASE-FILE]\n");
    return 2;
}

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
    QStringList args = app.arguments().mid(1);
    QString mastersFile;
    if (const qsizetype at = args.indexOf(QStringLiteral("--masters")); at >= 0) {
        if (at + 1 >= args.size())
            return usage();
        mastersFile = args[at + 1];
        args.remove(at, 2);
    }
    if (args.isEmpty() || args.size() > 3 || args.first().startsWith(QLatin1String("--")))
        return usage();
    bool ok = true;
    const qint64 lines = args.size() > 1 ? args[1].toLongLong(&ok) : 500000;
    bool okFirst = true;
    const qint64 first = args.size() > 2 ? args[2].toLongLong(&okFirst) : 0;
    if (!ok || !okFirst || lines < 0 || first < 0) {
        std::fprintf(stderr, "LINES and FIRST must be whole numbers\n");
        return 2;
    }
    const tradegen::McxDay day;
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
