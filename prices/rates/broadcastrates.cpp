/*
 * Moves live ticks into the day's prices and tells when the latest tick came. An import reads the
 * priced rows of one broadcast table, reduces them to one per price identity, deletes the stored
 * prices of those identities and inserts the new ones. The tick-time query reads the same table
 * but filters by day, converting between dates and seconds from the exchange's epoch.
 */
#include "prices/rates/broadcastrates.h"

#include "foundation/con3.h"
#include "foundation/functions.h"
#include "foundation/schema/schema.h"
#include "foundation/dates.h"
#include "prices/pricelookup.h"
#include "prices/pricewrites.h"
#include "prices/writelocks.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

namespace prices::rates {

namespace {

// Table, symbol column and epoch belong together: an MCX time counted from the 1980 epoch would
// land ten years late.
struct BroadcastTable {
    QString table;
    QString symbolColumn;
    QDate epoch;
};

BroadcastTable broadcastTableOf(const QString& exchange)
{
    if (exchange == QLatin1String("MCX"))
        return {QStringLiteral("SECUMCX"), QStringLiteral("SYMBM"), QDate(1970, 1, 1)};
    return {QStringLiteral("SECUNCDX"), QStringLiteral("SYMBL"), QDate(1980, 1, 1)};
}

QDateTime epochStart(const QDate& epoch)
{
    // UTC keeps each day at 86400 seconds, whatever the clock changes of the local zone.
    return QDateTime(epoch, QTime(0, 0), Qt::UTC);
}

struct Tick {
    PriceRow price;
    qint64 time = 0;
};

// The priced rows of the broadcast table, one per price identity: the one
// ticked last.
std::vector<PriceRow> pricedRows(Con3& con, const BroadcastTable& t, const QString& exchange)
{
    QSqlQuery q = con.exec(QStringLiteral("SELECT INSTRUMENT, %1, EXPDATE, STRIKE, CALLPUT, RATE, LTIME FROM %2 "
                                          "WHERE COALESCE(RATE, 0) <> 0")
                               .arg(t.symbolColumn, t.table));
    std::vector<Tick> ticks;
    // Holds positions in ticks and not pointers, which would dangle when the vector grows.
    QHash<PriceIdentity, std::size_t> index;
    while (q.next()) {
        Tick tick;
        const QDate expiry = Con3::toDate(q.value(2));
        tick.price.exchange = exchange;
        // For example "FUTCOM", " GOLD " and 5 February 2026 give FUTCOMGOLD05FEB2026.
        tick.price.contractName = (q.value(0).toString() + q.value(1).toString().trimmed()
                                   + dates::format(expiry, QStringLiteral("DDMONYYYY")))
                                      .toUpper();
        tick.price.strike = q.value(3).toDouble();
        tick.price.optionType = q.value(4).toString().isEmpty() ? QStringLiteral("FF") : q.value(4).toString();
        tick.price.price = q.value(5).toDouble();
        tick.price.expiry = expiry;
        tick.time = q.value(6).toLongLong();
        // For a future the identity leaves out the option type, so two rows that differ only there
        // count as one.
        const PriceIdentity identity =
            priceIdentity(exchange, tick.price.contractName, tick.price.strike, tick.price.optionType);
        if (const auto i = index.constFind(identity); i != index.cend()) {
            // On equal times the row read later wins: times 100, 120, 120 leave the third row.
            if (tick.time >= ticks[*i].time)
                ticks[*i] = tick;
            continue;
        }
        index.insert(identity, ticks.size());
        ticks.push_back(tick);
    }
    std::vector<PriceRow> rows;
    rows.reserve(ticks.size());
    for (Tick& t : ticks)
        rows.push_back(std::move(t.price));
    return rows;
}

// The day's prices of the series ticked, each by its full identity: the
// prices of other series of the same contract name (MCX options of other
// strikes), keyed in or imported, stay.
void deleteDayPrices(Con3& con, const QDate& workDate, const std::vector<PriceRow>& rows)
{
    QSqlQuery remove = prepareIdentityDelete(con);
    for (const PriceRow& r : rows)
        deleteIdentity(remove, workDate, priceIdentity(r.exchange, r.contractName, r.strike, r.optionType));
}

QString lastTickTime(Con3& con, const QString& exchange, const QDate& workDate)
{
    const BroadcastTable t = broadcastTableOf(exchange);
    if (!TableExists(con, t.table))
        return {};
    const QDateTime epoch = epochStart(t.epoch);
    // Seconds from the epoch to midnight of the working date. For NCDEX, 2 January 1980 gives
    // 86400, so ticks from 86400 up to but not including 172800 belong to that day.
    const qint64 dayStart = epoch.secsTo(QDateTime(workDate, QTime(0, 0), Qt::UTC));
    const QVariant last = con.scalar(QStringLiteral("SELECT MAX(LTIME) FROM %1 WHERE COALESCE(RATE, 0) <> 0 "
                                                    "AND LTIME >= ? AND LTIME < ?")
                                         .arg(t.table),
                                     {dayStart, dayStart + 86400});
    // MAX over no rows yields NULL: no priced tick that day.
    if (last.isNull())
        return {};
    return epoch.addSecs(last.toLongLong()).toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
}

} // namespace

RateMessages RateImport_BR(Con3& con, const QString& exchange, const QDate& workDate)
{
    const BroadcastTable t = broadcastTableOf(exchange);
    try {
        // The statements below name the broadcast table, so it has to exist before they run.
        CreateBroadcastTables(con);
        Transaction tx(con);
        con.lockExclusive(kPriceTableLock);
        // A row whose last tick carried the time 0 gets no further ticks
        // until the next security import.
        con.exec(QStringLiteral("DELETE FROM %1 WHERE LTIME = 0").arg(t.table));
        // Read after the deletion above, since pricedRows() does not filter on the time and would
        // take a priced row with time 0.
        const std::vector<PriceRow> rows = pricedRows(con, t, exchange);
        // Deleting and inserting work from the same list, so a price is removed only where its
        // successor follows.
        deleteDayPrices(con, workDate, rows);
        insertPrices(con, workDate, rows);
        tx.commit();
    } catch (const DbError& e) {
        // Only DbError becomes a message; other exceptions pass on to the caller.
        return {{QStringLiteral("Error"), e.message()}};
    }
    return {};
}

QString GetLastclosTime_mcx(Con3& con, const QDate& workDate)
{
    return lastTickTime(con, QStringLiteral("MCX"), workDate);
}

QString GetLastclosTime_NCDEX(Con3& con, const QDate& workDate)
{
    return lastTickTime(con, QStringLiteral("NCDEX"), workDate);
}

} // namespace prices::rates
