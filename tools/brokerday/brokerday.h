#pragma once
#include <QDate>
#include <QString>
#include <QVector>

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

} // namespace brokerday
