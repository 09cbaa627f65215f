// Writes a generated MCX trade file:
//   kelvora-tradegen FILE [LINES] [FIRST] [--date yyyy-mm-dd] [--masters DATABASE-FILE]
// LINES defaults to 500000; FIRST > 0 appends lines FIRST.. to FILE, giving the
// same file grown by new trades. --date moves the day (trades and contract
// expiries) to that trade date. --masters also stores the day's contracts and
// clients in a desk's SQLite database (prepared first when new), so that the
// desk can capture the file; rows it holds already are kept.
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: kelvora-tradegen FILE [LINES] [FIRST] [--date yyyy-mm-dd] [--masters DATABASE-FILE]\n");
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
    // Takes "--name VALUE" out of the arguments; false when the value is missing.
    const auto takeOption = [&args](const QString& name, QString& value) {
        const qsizetype at = args.indexOf(name);
        if (at < 0)
            return true;
        if (at + 1 >= args.size())
            return false;
        value = args[at + 1];
        args.remove(at, 2);
        return true;
    };
    QString mastersFile;
    QString dateText;
    if (!takeOption(QStringLiteral("--masters"), mastersFile) || !takeOption(QStringLiteral("--date"), dateText))
        return usage();
    if (args.isEmpty() || args.size() > 3
        || std::any_of(args.begin(), args.end(), [](const QString& a) { return a.startsWith(QLatin1String("--")); }))
        return usage();
    tradegen::McxDay day;
    if (!dateText.isEmpty()) {
        day.tradeDate = QDate::fromString(dateText, Qt::ISODate);
        if (!day.tradeDate.isValid()) {
            std::fprintf(stderr, "--date: not a date (yyyy-mm-dd): %s\n", qPrintable(dateText));
            return 2;
        }
    }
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
