// Fills a desk database with a generated broker's day:
//   kelvora-brokerday DATABASE-FILE [--trades N] [--clients N] [--contracts N] [--seed N] [--date yyyy-mm-dd]
// The margin engine's risk parameters for the day come with it. A new file is prepared first; a database that already holds trades is left alone.
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tools/brokerday/brokerday.h"
#include "tools/gensupport/commandline.h"
#include "tools/riskgen/riskparameters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

const char* const kUsage =
    "usage: kelvora-brokerday DATABASE-FILE [--trades N] [--clients N] [--contracts N] [--seed N] [--date yyyy-mm-dd]\n"
    "\n"
    "Prepares a new SQLite desk database and fills it with a generated broker's\n"
    "day for benchmarks: clients with deposits, futures and options of the\n"
    "generated contract universe on MCX, NCDEX and the platform with the day's\n"
    "and the previous day's prices and daily margins, captured trades with some\n"
    "opening positions, and the risk parameters the margin pass reads. For the\n"
    "reports: the back office's older trade table, the exchanges' MG13 client\n"
    "margins (written beside the file and imported) and the MTM summary's\n"
    "price workbook, mtm_prices_DDMMYYYY.xlsx, beside the file.\n"
    "\n"
    "  --trades N          trades (default 500000)\n"
    "  --clients N         clients (default 5000)\n"
    "  --contracts N       contract-master rows, at least 10 (default 1000)\n"
    "  --seed N            another day of the same shape\n"
    "  --date yyyy-mm-dd   the trade date (default 2024-01-05)\n"
    "  -h, --help          this text\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gensupport::CommandLine line(app.arguments().mid(1), kUsage);
    if (line.helpAsked())
        return line.printUsage();
    brokerday::BrokerDay day;
    if (!line.takeNumber(QStringLiteral("--trades"), day.trades, qint64(0))
        || !line.takeNumber(QStringLiteral("--clients"), day.clients, 1)
        || !line.takeNumber(QStringLiteral("--contracts"), day.contracts, 10)
        || !line.takeNumber(QStringLiteral("--seed"), day.seed, quint64(0))
        || !line.takeDate(QStringLiteral("--date"), day.tradeDate))
        return 2;
    if (!line.ok() || line.positional().size() != 1)
        return line.usageError();
    const QString file = line.positional().front();
    try {
        Con3 con;
        ConnectionSettings settings;
        settings.sqlitePath = file;
        con.open(settings);
        PrepareDatabase(con);
        if (con.exists("SELECT 1 FROM COTRNMAST")) {
            std::fprintf(stderr, "%s already holds trades; give a new file\n", qPrintable(file));
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        const brokerday::Counts n = brokerday::fill(con, day);
        // Risk parameters, exposure percentages and benefit pairs, so that a
        // desk opened on the file margins the day.
        riskgen::RiskDay risk;
        risk.workDate = day.tradeDate;
        risk.seed = day.seed;
        riskgen::insertRiskParameters(con, risk);
        // The day's trades are stored already: the desk's refreshes read no
        // trade files on it. The obligation report falls back on the day
        // before's closes.
        con.exec(QStringLiteral("UPDATE PARAMETER SET MCXENABLE = 'N', NCDEXENABLE = 'N', TAVROENABLE = 'N', "
                                "PCLOSDATE = %1")
                     .arg(con.dateParameter()),
                 {day.tradeDate.addDays(-1)});
        // What the financial reports read: the back office's older trade
        // table, the exchanges' client margins through the desk's MG13
        // import, and the MTM summary's price workbook, beside the database.
        const QString folder = QFileInfo(file).absolutePath();
        const qint64 olderTrades = brokerday::insertOlderTrades(con, day);
        const qint64 margins = brokerday::importClientMargins(con, day, folder);
        const brokerday::ReportFiles files = brokerday::reportFiles(day, folder);
        brokerday::writePriceWorkbook(day, files.priceWorkbook);
        std::printf("%lld clients, %lld contracts, %lld prices, %lld daily margins, %lld ledger rows, %lld trades "
                    "in %.1f s\n",
                    n.clients, n.contracts, n.prices, n.dailyMargins, n.ledgerRows, n.trades,
                    double(clock.elapsed()) / 1000.0);
        std::printf("%lld rows of the older trade table, %lld client margins from\n  %s\n  %s\n"
                    "MTM summary price workbook:\n  %s\n",
                    olderTrades, margins, qPrintable(files.mcxMarginFile), qPrintable(files.ncdexMarginFile),
                    qPrintable(files.priceWorkbook));
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
