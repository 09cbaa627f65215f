#pragma once
#include "foundation/readhelpers.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

class Con3;

// The trades up to the working date summed once per cycle, per client and
// contract (exchange, client, contract name with its instrument type, symbol
// and expiry, option type and strike as stored, the trade's multiplier), into a table
// private to the connection, or to each helper that summed a run of clients.
// The price-gap step and the position build both read them, so the trade
// table is read once. Quantities are signed (buy positive); values are
// quantity x price, before the multiplier.
class TradeSums {
public:
    // Sums the trades dated on or before `day`. Throws DbError. With
    // `helpers`, a trade table of `slicedFrom` rows or more is summed in
    // runs of clients at once on the helpers' connections: each helper keeps
    // the sums it read (heldBy()) and hands this connection only the
    // contracts traded on `day`, each run's as soon as it has been read.
    // `meanwhile`, when given, runs on `con` (outside any transaction) while
    // the helpers read, or first where nothing is sliced: work of the caller's
    // that changes no trade.
    static constexpr qint64 kSlicedFrom = 100000;
    static TradeSums Collect(Con3& con, const QDate& day, ReadHelpers* helpers = nullptr,
                             qint64 slicedFrom = kSlicedFrom, const std::function<void()>& meanwhile = {});

    const QDate& day() const { return m_day; }
    // The table's name as statements of this connection write it; empty
    // where the helpers hold the sums. Columns:
    // EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, SECURITYNAME,
    // OPTIONTYPE, STRIKEPRICE, TRADE_MULT; ON_DAY (1 when a trade of the group
    // is dated `day`); N (net quantity), DAY_N (net of the rows that are not
    // opening positions '13'), BUY_QTY (bought, '13' rows left out),
    // BUY_VALUE (value bought, '13' rows included), NET_VALUE, DAY_VALUE (net
    // value, '13' rows left out), DAY_SELL_VALUE (value sold, '13' rows left
    // out, as a positive amount).
    const QString& table() const { return m_table; }
    // Puts the table's name where a statement says {SUMS}.
    QString into(QString sql) const { return sql.replace(QLatin1String("{SUMS}"), m_table); }
    // The contracts traded on `day()`, as a query of this connection's with
    // the columns CONTNAME (the contract name), EXPIRYDATE, EXCHANGE,
    // OPTIONTYPE and STRIKEPRICE as the trades store them. A contract may
    // come more than once.
    QString tradedOnDay() const;

    // Where the sums were taken in runs, each helper holds the rows of the
    // runs it read, in heldTable() of its own connection (the columns of
    // table()): the helpers that hold them, else none. They hold them until
    // the helpers' next sums. A helper plans on them once the tasks it held
    // before have ended (its own tasks run in the order they were handed).
    ReadHelpers* heldBy() const { return m_heldBy; }
    static QString heldTable(const Con3& helper);
    // Returns once the helpers have the statistics of their held rows up to
    // date; throws the error of a helper that could not bring them.
    void waitForHeldStatistics() const;

private:
    TradeSums(const QDate& day, const QString& table) : m_day(day), m_table(table) {}
    QDate m_day;
    QString m_table;
    QString m_tradedOnDay;
    ReadHelpers* m_heldBy = nullptr;
    std::shared_ptr<ReadHelpers::Batch> m_heldStatistics;
};
