// Fills a desk database with a generated broker's day:
//   kelvora-brokerday DATABASE-FILE [--trades N] [--clients N] [--contracts N] [--seed N] [--date yyyy-mm-dd]
// The margin engine's risk parameters for the day come with it. A new file is prepared first; a database that already holds trades is left alone.
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tools/brokerday/brokerday.h"
#include "tools/riskgen/riskparameters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kelvora-brokerday DATABASE-FILE [--trades N] [--clients N] [--contracts N] "
                         "[--seed N] [--date yyyy-mm-dd]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() % 2 != 0)
        return usage();
    brokerday::BrokerDay day;
    for (int i = 2; i + 1 < args.size(); i += 2) {
        const QString& option = args[i];
        const QString& value = args[i + 1];
        bool ok = true;
        if (option == "--trades")
            day.trades = value.toLongLong(&ok);
        else if (option == "--clients")
            day.clients = value.toInt(&ok);
        else if (option == "--contracts")
            day.contracts = value.toInt(&ok);
        else if (option == "--seed")
            day.seed = value.toULongLong(&ok);
        else if (option == "--date")
            ok = (day.tradeDate = QDate::fromString(value, Qt::ISODate)).isValid();
        else
            return usage();
        if (!ok || day.trades < 0 || day.clients < 1 || day.contracts < 10) {
            std::fprintf(stderr, "%s: not a valid value: %s\n", qPrintable(option), qPrintable(value));
            return 2;
        }
    }
    try {
        Con3 con;
        ConnectionSettings settings;
        settings.sqlitePath = args[1];
        con.open(settings);
        PrepareDatabase(con);
        if (con.exists("SELECT 1 FROM COTRNMAST")) {
            std::fprintf(stderr, "%s already holds trades; give a new file\n", qPrintable(args[1]));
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
        // trade files on it.
        con.exec("UPDATE PARAMETER SET MCXENABLE = 'N', NCDEXENABLE = 'N', TAVROENABLE = 'N'");
        std::printf("%lld clients, %lld contracts, %lld prices, %lld daily margins, %lld ledger rows, %lld trades "
                    "in %.1f s\n",
                    n.clients, n.contracts, n.prices, n.dailyMargins, n.ledgerRows, n.trades,
                    double(clock.elapsed()) / 1000.0);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
