#pragma once
#include "tests/riskdesk/deskfixture.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <initializer_list>
#include <utility>

class TradeSums;

// A prepared desk database with small helpers to put trades, contracts,
// prices, daily margins, clients and ledger rows in, and to read back what
// the cycle built. The working date is Friday 5 January 2024.
class CycleTest : public DeskTest {
protected:
    static QDate day() { return QDate(2024, 1, 5); }
    static QDate feb() { return QDate(2024, 2, 5); }
    static QDate mar() { return QDate(2024, 3, 5); }

    // The contract name of an instrument type, symbol and expiry.
    static QString contract(const QString& instrument, const QString& symbol, const QDate& expiry);

    // A COCONTRACTS row; returns its name.
    QString addContract(const QString& exchange, const QString& instrument, const QString& symbol,
                        const QDate& expiry, double lot, double multiplier = 1);
    void addClient(const QString& code, const QVariant& status = {}, const QVariant& trxPer = {});

    struct Trade {
        QString exchange = "MCX";
        QString client = "C1";
        QString instrument = "FUTCOM";
        QString symbol = "GOLD";
        QDate expiry = feb();
        double qty = 0;            // signed, in the stored unit
        double price = 0;
        QString status = "11";
        QDate tradeDate = day();
        QVariant strike = 0;       // NULL with QVariant()
        QVariant optionType = "FF";
        QVariant multiplier = 1;
    };
    void addTrade(const Trade& t);

    void addPrice(const QString& exchange, const QString& contractName, const QDate& expiry, const QVariant& price,
                  const QDate& date = day(), const QVariant& strike = 0, const QVariant& optionType = "FF");
    // A DLYMGN row: rates by column name.
    void addDailyMargin(const QString& exchange, const QString& symbol, const QDate& expiry, const QDate& marginDate,
                        std::initializer_list<std::pair<const char*, double>> rates);
    void addLedger(const QString& client, const QString& exchange, double credit, double debit = 0);
    void addSymbolMargin(const QString& client, const QString& symbol, const QString& exchange, double span,
                         double exposure, const QVariant& addMargin = {}, const QVariant& spanBenefit = {});

    // The one row of `table` the condition selects (empty when none); fails
    // the test when there are several.
    QVariantMap row(const QString& table, const QString& where, const QVariantList& params = {});
    qint64 count(const QString& table, const QString& where = "1 = 1", const QVariantList& params = {});
    // Every row of `table` (or of a query's result) as its values joined by
    // "|", numbers by value, NULL as "NULL", sorted.
    QStringList rowsOf(const QString& table);
    // The rows of `select` over the trade sums ({SUMS} names their table) as
    // rowsOf() gives them, wherever the sums are kept: on this connection, or
    // on each helper that holds some (TradeSums::heldBy).
    QStringList sumsRows(const TradeSums& sums, const QString& select);
    // NETPOS row of a client and contract (options: with strike and option type).
    QVariantMap position(const QString& client, const QString& instrument, const QString& symbol, const QDate& expiry,
                         double strike = 0, const QString& optionType = "FF");
};

// A number of a row read back (NULL as NaN, so that a NULL never passes for 0).
double num(const QVariantMap& row, const char* column);
bool isNull(const QVariantMap& row, const char* column);
