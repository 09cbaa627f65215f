#pragma once
#include <QDate>
#include <QString>

#include <functional>

class Con3;
class ReadHelpers;

// The trades up to the working date summed once per cycle, per client and
// contract (exchange, client, contract name with its instrument type, symbol
// and expiry, option type and strike as stored, the trade's multiplier), into a table
// private to the connection. The price-gap step and the position build both
// read it, so the trade table is read once. Quantities are signed (buy
// positive); values are quantity x price, before the multiplier.
class TradeSums {
public:
    // Sums the trades dated on or before `day`. Throws DbError. With
    // `helpers`, a trade table of `slicedFrom` rows or more is summed in
    // slices of clients at once on the helpers' connections and stored here.
    // `meanwhile`, when given, runs on `con` (outside any transaction) while
    // the helpers read, or first where nothing is sliced: work of the caller's
    // that changes no trade. A slice's rows are stored as soon as it has
    // been read, whichever slice ends first.
    static constexpr qint64 kSlicedFrom = 100000;
    static TradeSums Collect(Con3& con, const QDate& day, ReadHelpers* helpers = nullptr,
                             qint64 slicedFrom = kSlicedFrom, const std::function<void()>& meanwhile = {});

    const QDate& day() const { return m_day; }
    // The table's name as statements of this connection write it. Columns:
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

    // Where the slices came as streams, each helper also holds the rows of
    // the slices it read, in heldTable() of its own connection (the same
    // columns): the helpers that hold them, else none. They hold them until
    // the helpers' next sums.
    ReadHelpers* heldBy() const { return m_heldBy; }
    static QString heldTable(const Con3& helper);

private:
    TradeSums(const QDate& day, const QString& table) : m_day(day), m_table(table) {}
    QDate m_day;
    QString m_table;
    ReadHelpers* m_heldBy = nullptr;
};
