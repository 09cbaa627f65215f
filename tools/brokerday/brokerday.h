#pragma once
#include <QDate>
#include <QString>
#include <QVector>
#include <vector>

class Con3;

// A deterministic broker's day for benchmarks and tests: clients with
// deposits, a contract master of futures and options on MCX, NCDEX and the
// platform over several expiries, the day's closing prices (and the previous
// day's), daily margins, and the captured trades of the day with some opening
// positions. Everything follows from the seed: the same day gives the same
// rows on every machine and engine.
namespace brokerday {

struct BrokerDay {
    QDate tradeDate = QDate(2024, 1, 5);
    int clients = 5000;
    int contracts = 1000;          // contract-master rows
    qint64 trades = 500000;
    quint64 seed = 20240105;
    int seriesPerClient = 12;      // each client trades a few series of its own
    int openingEvery = 20;         // every n-th trade is an opening position ('13') of the day before
    int unpricedEvery = 100;       // every n-th series has only yesterday's price (a gap the cycle fills)
    int inactiveEvery = 250;       // every n-th client is closed
};

// One contract-master row. MCX and NCDEX options share one row per symbol
// and expiry, as the exchanges' contract files give them.
struct Contract {
    QString exchange;
    QString instrumentType;   // "FUTCOM", "OPTFUT"
    QString symbol;
    int symbolIndex = 0;      // of the exchange's symbols in the contract universe
    QDate expiry;
    double marketLot = 1;     // units in one contract
    double multiplier = 1;
    QString name() const;
};

// One tradable series: a future, or one strike and side of an option contract.
struct Series {
    int contract = 0;         // index into contracts()
    double strike = 0;        // 0 for futures
    QString optionType;       // "FF" for futures, "CE" or "PE"
    double price = 0;         // closing price of the day
    double previousPrice = 0; // closing price of the day before
    bool pricedToday = true;
};

QVector<Contract> contracts(const BrokerDay& day);
QVector<Series> series(const BrokerDay& day);
QString clientCode(int client);

struct Counts {
    qint64 clients = 0;
    qint64 contracts = 0;
    qint64 prices = 0;
    qint64 dailyMargins = 0;
    qint64 ledgerRows = 0;
    qint64 trades = 0;
};

// Fills a prepared desk database (its tables must exist and hold none of the
// day's rows), each table in one transaction. Throws DbError.
Counts fill(Con3& con, const BrokerDay& day);

// The parts of fill(), for callers that want some of them.
qint64 insertClients(Con3& con, const BrokerDay& day);
qint64 insertContracts(Con3& con, const BrokerDay& day);
qint64 insertPrices(Con3& con, const BrokerDay& day);
qint64 insertDailyMargins(Con3& con, const BrokerDay& day);
qint64 insertDeposits(Con3& con, const BrokerDay& day);
qint64 insertTrades(Con3& con, const BrokerDay& day);

// What the financial reports read besides the desk's own tables, for a desk
// opened on the day.
struct ReportFiles {
    QString mcxMarginFile;  // the exchanges' MG13 client margins of the day
    QString ncdexMarginFile;
    QString priceWorkbook;  // the MTM summary's price workbook
};
ReportFiles reportFiles(const BrokerDay& day, const QString& folder);

// A client's margin on one exchange as the exchange's MG13 file gives it:
// SPAN and exposure on the positions the day's trades leave open at the
// day's closes (short options margined on their strike), and the MTM.
struct ClientMargin {
    int client = 0;
    QString exchange;      // "MCX" or "NCDEX"
    double span = 0;
    double exposure = 0;
    double mtm = 0;
};
// Clients with an open position on MCX or NCDEX, by exchange then client.
std::vector<ClientMargin> clientMargins(const BrokerDay& day);

// The back office's older trade table: the day's MCX and NCDEX trades
// (status '11', dated the day) and opening positions (brought forward,
// 'BF', dated the day), quantities in price units (lots times multiplier)
// so that quantity x price is the value, as its readers take it. The
// platform's trades stay out: the older tables carry no exchange, and the
// platform names its contracts as NCDEX does. Reads COTRNMAST, so it runs
// after insertTrades().
qint64 insertOlderTrades(Con3& con, const BrokerDay& day);
// Writes the day's MG13 files into `folder` and stores them in FOMARGIN
// through the desk's MG13 import. Returns the rows stored. Throws DbError,
// or std::runtime_error for a file it cannot write.
qint64 importClientMargins(Con3& con, const BrokerDay& day, const QString& folder);
// Writes the price workbook of the MTM summary: every MCX and NCDEX future's
// closing price of the day (the day before's where the day has none), the
// contract name in the second column and the close in the twelfth.
void writePriceWorkbook(const BrokerDay& day, const QString& path);

} // namespace brokerday
