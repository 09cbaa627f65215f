// Writes one consistent trading day into a folder, with a desk pointed at it:
//   kelvora-sampleday FOLDER [--date yyyy-mm-dd] [--clients N] [--seed N]
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/schema/schema.h"
#include "foundation/workdays.h"
#include "tools/gensupport/commandline.h"
#include "tools/sampleday/dayfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>

namespace {

const char* const kUsage =
    "usage: kelvora-sampleday FOLDER [--date yyyy-mm-dd] [--clients N] [--seed N]\n"
    "\n"
    "Writes one consistent trading day of a commodity broker into FOLDER (made\n"
    "when missing): every file the desk imports, in the layouts it reads, for\n"
    "futures of real commodities on MCX, NCDEX and the platform (TAVRO):\n"
    "contract files, closing prices of the day and the working day before, SPAN\n"
    "files, MG13 client margins, daily margins, exposure percentages, opening\n"
    "positions, deposits, the three trade files and the rate workbooks. Clients'\n"
    "margins, MTM and deposits come out in lakhs, and a few clients end the day\n"
    "over their limit.\n"
    "\n"
    "It also writes FOLDER/kelvora.ini, local settings that open a desk on\n"
    "FOLDER/kelvora.db, and prepares that database: the client master and the\n"
    "parameters pointing at the files, the exchanges left inactive until the\n"
    "day's files are imported. See \"A sample trading day\" in the README.\n"
    "\n"
    "  --date yyyy-mm-dd  the trading day (default today: the desk works on the\n"
    "                     computer's date)\n"
    "  --clients N        clients (default 40)\n"
    "  --seed N           another day of the same shape\n"
    "  -h, --help         this text\n";

} // namespace

int main(int argc, char** argv)
{
    // Qt's argument list comes from this object, so it has to exist before the command line is
    // taken apart; mid(1) then drops the program's own name.
    QCoreApplication app(argc, argv);
    gensupport::CommandLine line(app.arguments().mid(1), kUsage);
    if (line.helpAsked())
        return line.printUsage();
    sampleday::DayOptions options;
    // Today is filled in before the options are read, so that it stands unless --date gives
    // another day.
    options.tradeDate = QDate::currentDate();
    if (!line.takeDate(QStringLiteral("--date"), options.tradeDate)
        || !line.takeNumber(QStringLiteral("--clients"), options.clients, 1)
        || !line.takeNumber(QStringLiteral("--seed"), options.seed, quint64(0)))
        return line.usageError();
    // Exactly one argument may be left once the named options are taken, the folder; none or two
    // end in the usage error.
    if (!line.ok() || line.positional().size() != 1)
        return line.usageError();
    // Checked before the folder is made, so a refused count leaves nothing on disk.
    if (options.clients > 5000) {
        std::fprintf(stderr, "--clients: at most 5000\n");
        return 2;
    }

    // The path is made absolute because the database's path goes into kelvora.ini and the folder's
    // into the desk's parameters, where a relative path would depend on the directory a desk is
    // started from.
    const QDir folder(QFileInfo(line.positional().front()).absoluteFilePath());
    // mkpath also makes missing parents and succeeds when the folder is already there.
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(folder.path()));
        return 1;
    }
    const QString database = folder.filePath(QStringLiteral("kelvora.db"));
    const QString settingsFile = folder.filePath(QStringLiteral("kelvora.ini"));
    try {
        Con3 con;
        ConnectionSettings settings;
        settings.sqlitePath = database;
        con.open(settings);
        // The schema must be in place before the query below, which would fail on a database
        // without a COTRNMAST table.
        PrepareDatabase(con);
        // A database with trades in it is refused before any day file is written. A folder where
        // no trades were imported yet passes, so the tool can be run on it again.
        if (con.exists(QStringLiteral("SELECT 1 FROM COTRNMAST"))) {
            std::fprintf(stderr, "%s already holds trades; give a new folder\n", qPrintable(database));
            return 1;
        }
        // This has to be set before the SampleDay is built, since its constructor works out the
        // whole day. Its own fallback steps over Sundays alone, whereas PrevWorkDay is given the
        // database.
        options.previousDay = *dates::fromDmy(PrevWorkDay(con, options.tradeDate));
        // Every file below is written from this one constant object, which is what makes
        // contracts, prices, positions and trades agree between files.
        const sampleday::SampleDay day(options);
        for (const sampleday::DayFile f : sampleday::allDayFiles())
            sampleday::writeDayFile(day, f, folder.filePath(sampleday::fileName(day, f)));
        sampleday::prepareDesk(con, day, folder.path());
        // The settings come last, so an exception in an earlier step leaves no new kelvora.ini
        // behind.
        sampleday::writeDeskSettings(settingsFile, database);

        std::printf("The trading day of %s (the working day before: %s) in %s:\n",
                    qPrintable(dates::toDmy(options.tradeDate)), qPrintable(dates::toDmy(options.previousDay)),
                    qPrintable(folder.path()));
        // The longest name is found first because the star in the format below takes it as the
        // column width.
        int nameWidth = 0;
        for (const sampleday::DayFile f : sampleday::allDayFiles())
            nameWidth = std::max(nameWidth, int(sampleday::fileName(day, f).size()));
        for (const sampleday::DayFile f : sampleday::allDayFiles())
            std::printf("  %-*s %s\n", nameWidth, qPrintable(sampleday::fileName(day, f)),
                        qPrintable(sampleday::description(day, f)));
        // The counters are indexed by exchange number, reached from the trade through its
        // contract's index; the summary prints them in the order 0, 1, 2.
        std::array<int, sampleday::kExchanges> trades{};
        for (const sampleday::Trade& t : day.trades())
            ++trades[size_t(day.contracts()[size_t(t.contract)].exchange)];
        // This counts the flag given when the clients were made, not the worked-out percentage.
        // With 40 clients, indexes 2, 8, 14, 20, 26, 32 and 38 carry it, so 7 are printed.
        int over = 0;
        for (const sampleday::Client& c : day.clients())
            over += c.overLimit ? 1 : 0;
        std::printf("%d clients (%d of them end the day over their limit), %zu contracts, %zu opening positions, "
                    "trades: MCX %d, NCDEX %d, platform %d.\n",
                    options.clients, over, day.contracts().size(), day.openings().size(), trades[0], trades[1],
                    trades[2]);
        std::printf("Local settings: %s\nDesk database:  %s\nStart a desk on it with\n"
                    "  KELVORA_SETTINGS=%s build/app/kelvora\n",
                    qPrintable(settingsFile), qPrintable(database), qPrintable(settingsFile));
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
