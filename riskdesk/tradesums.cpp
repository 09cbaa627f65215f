#include "riskdesk/tradesums.h"

#include "foundation/con3.h"
#include "foundation/readhelpers.h"
#include "riskdesk/clientslices.h"
#include "riskdesk/cyclesql.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

const char* const kColumns =
    "EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, TRADE_MULT, "
    "ON_DAY, N, DAY_N, BUY_QTY, BUY_VALUE, NET_VALUE, DAY_VALUE, DAY_SELL_VALUE";

// The sums of the trades `where` chooses (over t), in the order of kColumns.
// A quantity or value summed; '13' rows are opening positions, every other
// status (NULL included) a trade. The instrument type, symbol and expiry are
// parts of the contract name, so grouping by the name groups by them; they
// are carried along, not grouped on. The sums are decimal (cyclesql.h): buys
// and sells of a contract cancel out exactly. `day` is the working date as
// the statement gives it.
QString sumsSql(const Con3& con, const QString& where, const QString& day = QStringLiteral("?"))
{
    using cyclesql::total;
    const QString q = QStringLiteral("t.TRN_QTY");
    const QString p = QStringLiteral("t.TRADEPRICE");
    const QString trade = QStringLiteral("CASE WHEN t.TRADESTATUS = '13' THEN 0 ELSE t.TRN_QTY END");
    const QString bought = QStringLiteral("CASE WHEN t.TRADESTATUS = '13' OR t.TRN_QTY < 0 THEN 0 ELSE t.TRN_QTY END");
    const QString boughtOrOpened = QStringLiteral("CASE WHEN t.TRN_QTY > 0 THEN t.TRN_QTY ELSE 0 END");
    const QString sold = QStringLiteral("CASE WHEN t.TRADESTATUS = '13' OR t.TRN_QTY > 0 THEN 0 ELSE -t.TRN_QTY END");
    const auto sum = [&](const QStringList& factors) {
        return QStringLiteral("COALESCE(%1, 0)").arg(total(con, factors));
    };
    // Texts grouped and compared byte by byte, in the order of the trade
    // table's position index (schema definitions), so that a run of clients
    // comes out of that index already grouped: the order SQLite gives, and
    // on a server no sort through the locale.
    const auto text = [&](const char* column) {
        return con.bytewiseExpr(QStringLiteral("t.") + QLatin1String(column));
    };
    const QString exchange = text("EXCHANGE");
    const QString client = text("CLIENTCODE");
    const QString name = text("SECURITYNAME");
    const QString optionType = text("OPTIONTYPE");
    return QStringLiteral(R"(
SELECT %9, %10, MIN(%12), MIN(%13), MIN(t.EXPIRYDATE), %11,
       %14, t.STRIKEPRICE, t.MULTIPLIER,
       MAX(CASE WHEN t.TRADE_DATE = %15 THEN 1 ELSE 0 END), %1, %2, %3, %4, %5, %6, %7
FROM COTRNMAST t
WHERE t.TRADE_DATE <= %15%8
GROUP BY %10, %11, %9, %14, t.STRIKEPRICE, t.MULTIPLIER)")
        .arg(sum({q}), sum({trade}), sum({bought}), sum({boughtOrOpened, p}), sum({q, p}), sum({trade, p}),
             sum({sold, p}), where.isEmpty() ? QString() : QStringLiteral(" AND ") + where, exchange)
        .arg(client, name, text("INSTRUMENT_TYPE"), text("SYMBOL"), optionType, day);
}

// Whether there are `slicedFrom` trades or more: as the planner last counted
// them where it did so (reading up to the threshold takes a server a good
// part of a slice's start), else counted only as far as the threshold (a
// server counts every row). A count that is out of date changes how the
// sums are worked out, never what they are.
bool manyTrades(Con3& con, qint64 slicedFrom)
{
    const std::optional<qint64> planned = con.dialect().plannedRows(con, QStringLiteral("COTRNMAST"));
    if (planned && *planned >= slicedFrom)
        return true;
    return con.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM COTRNMAST LIMIT ?) t"), {slicedFrom})
               .toLongLong()
        >= slicedFrom;
}

// Private to the connection: kept from one cycle to the next, emptied and
// refilled by each.
void prepareTable(Con3& con, const QString& table)
{
    con.exec(QStringLiteral(
                 "CREATE TABLE IF NOT EXISTS %1 (EXCHANGE VARCHAR(100), CLIENTCODE VARCHAR(100), "
                 "INSTRUMENT_TYPE VARCHAR(100), SYMBOL VARCHAR(100), EXPIRYDATE DATE, SECURITYNAME VARCHAR(100), "
                 "OPTIONTYPE VARCHAR(100), STRIKEPRICE NUMERIC, TRADE_MULT NUMERIC, ON_DAY INTEGER, N NUMERIC, "
                 "DAY_N NUMERIC, BUY_QTY NUMERIC, BUY_VALUE NUMERIC, NET_VALUE NUMERIC, DAY_VALUE NUMERIC, "
                 "DAY_SELL_VALUE NUMERIC)")
                 .arg(table));
    con.emptyWorkTable(table);
}

// The contracts traded on the day (TradeSums::tradedOnDay), where the
// helpers hold the sums: as prepareTable().
const char* const kTradedColumns = "CONTNAME, EXPIRYDATE, EXCHANGE, OPTIONTYPE, STRIKEPRICE";

QStringList tradedColumnNames()
{
    return QString::fromLatin1(kTradedColumns).split(QStringLiteral(", "));
}

void prepareTradedTable(Con3& con, const QString& table)
{
    con.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (CONTNAME VARCHAR(100), EXPIRYDATE DATE, "
                            "EXCHANGE VARCHAR(100), OPTIONTYPE VARCHAR(100), STRIKEPRICE NUMERIC)")
                 .arg(table));
    con.emptyWorkTable(table);
}

using clientslices::RunRows;

// Sums run `i` of the clients into the helper's held table and reads the
// run's contracts traded on `day`. Where the engine reads in bulk, as one
// stream of the run (clientslices::runApart): the statement then takes no
// parameters, the bounds and the date are written in. Else as values of the
// run (clientslices::condition), bound, not written in: SQLite would plan a
// range it sees for a walk along the client index, slower than reading the
// table; as each run reads the table, the clients without a code go with
// the first rather than cost a read of their own.
RunRows holdRun(Con3& helper, const QDate& day, int i, const QVariantList& bounds)
{
    helper.withoutOwnWorkers();
    const QString held = TradeSums::heldTable(helper);
    const QString contracts = QStringLiteral("SELECT DISTINCT SECURITYNAME, EXPIRYDATE, EXCHANGE, OPTIONTYPE, STRIKEPRICE");
    if (!helper.dialect().readsInBulk()) {
        QVariantList params{day, day};
        const QString bound = clientslices::condition(helper, QStringLiteral("t.CLIENTCODE"), i, bounds, params);
        helper.exec(QStringLiteral("INSERT INTO %1 (%2) %3").arg(held, QLatin1String(kColumns), sumsSql(helper, bound)),
                    params);
        QVariantList ofRun;
        const QString run = clientslices::condition(helper, QStringLiteral("CLIENTCODE"), i, bounds, ofRun);
        return {BulkTextRows(),
                clientslices::readRows(helper, QStringLiteral("%1 FROM %2 WHERE ON_DAY = 1 AND %3").arg(contracts, held, run),
                                       ofRun)};
    }
    const QString written = clientslices::runApart(helper, QStringLiteral("t.CLIENTCODE"), i, bounds, nullptr);
    const QString keep =
        QStringLiteral("WITH kept AS (INSERT INTO %1 (%2) %3 "
                       "RETURNING SECURITYNAME, EXPIRYDATE, EXCHANGE, OPTIONTYPE, STRIKEPRICE, ON_DAY) "
                       "%4 FROM kept WHERE ON_DAY = 1")
            .arg(held, QLatin1String(kColumns), sumsSql(helper, written, helper.dateLiteral(day)), contracts);
    return clientslices::readRun(helper, keep, int(tradedColumnNames().size()));
}

// The sums in runs of clients, each summed on a helper's connection and kept
// there; `meanwhile` runs on this connection while the helpers read. Each
// sum is worked out whole within its run, by the same statement, so the rows
// are those one statement gives. `traded` gets the contracts the runs traded
// on the day, each run's as soon as it is read.
void holdInRuns(Con3& con, const QDate& day, ReadHelpers& helpers, const QVariantList& bounds,
                const std::function<void()>& meanwhile, const QString& traded)
{
    const int runs = con.dialect().readsInBulk() ? clientslices::runsApart(bounds) : int(bounds.size()) + 1;
    std::vector<RunRows> rows(static_cast<size_t>(runs));
    // Each helper empties its held table before it takes a run: a helper's
    // own tasks come before the shared ones.
    ReadHelpers::Batch emptied = helpers.startOnEach(con.settings(), [](Con3& helper, int) {
        prepareTable(helper, TradeSums::heldTable(helper));
    });
    ReadHelpers::Batch batch = helpers.start(con.settings(), runs, [&](Con3& helper, int i) {
        rows[size_t(i)] = holdRun(helper, day, i, bounds);
    });
    if (meanwhile)
        meanwhile();
    prepareTradedTable(con, traded);
    Transaction tx(con);
    const auto insert = con.bulkInsert(traded, tradedColumnNames());
    for (int n = 0; n < runs; ++n) {
        // A failed run stores nothing more: its error is thrown below, and
        // the copy and its transaction are abandoned.
        const int i = batch.nextEnded();
        if (i < 0)
            break;
        std::exchange(rows[size_t(i)], RunRows()).writeTo(*insert);
    }
    emptied.wait();
    batch.wait();
    insert->finish();
    // Sampled now, so that the commit does not analyse the rows once more.
    con.refreshSampledStatistics(traded);
    tx.commit();
}

} // namespace

QString TradeSums::heldTable(const Con3& helper)
{
    return helper.tempTable(QStringLiteral("CYCLE_HELD_SUMS"));
}

TradeSums TradeSums::Collect(Con3& con, const QDate& day, ReadHelpers* helpers, qint64 slicedFrom,
                             const std::function<void()>& meanwhile)
{
    if (!day.isValid())
        throw DbError(QStringLiteral("The working date is not a date"));
    TradeSums sums(day, con.tempTable(QStringLiteral("CYCLE_TRADE_SUMS")));
    QVariantList bounds;
    if (helpers && helpers->count() > 1 && manyTrades(con, slicedFrom))
        bounds = clientslices::bounds(con, helpers->count());
    // A code no literal can hold: summed in one piece.
    if (std::any_of(bounds.cbegin(), bounds.cend(), [](const QVariant& b) { return b.toString().contains(QChar(0)); }))
        bounds.clear();
    if (!bounds.isEmpty()) {
        TradeSums held(day, QString());
        held.m_tradedOnDay = con.tempTable(QStringLiteral("CYCLE_DAY_CONTRACTS"));
        holdInRuns(con, day, *helpers, bounds, meanwhile, held.m_tradedOnDay);
        held.m_heldBy = helpers;
        // Brought up to date while this connection fills the price gaps: the
        // positions are built on the held rows next.
        held.m_heldStatistics = std::make_shared<ReadHelpers::Batch>(helpers->startOnEach(
            con.settings(), [](Con3& helper, int) { helper.refreshSampledStatistics(heldTable(helper)); }));
        return held;
    }
    if (meanwhile)
        meanwhile();
    prepareTable(con, sums.table());
    con.exec(sums.into(QStringLiteral("INSERT INTO {SUMS} (%1) %2").arg(QLatin1String(kColumns), sumsSql(con, {}))),
             {day, day});
    // Fresh statistics, so that the joins on it are planned for its real
    // size (a server keeps none for temporary tables by itself).
    con.refreshSampledStatistics(sums.table());
    return sums;
}

QString TradeSums::tradedOnDay() const
{
    if (m_heldBy)
        return QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(kTradedColumns), m_tradedOnDay);
    return QStringLiteral("SELECT SECURITYNAME AS CONTNAME, EXPIRYDATE, EXCHANGE, OPTIONTYPE, STRIKEPRICE FROM %1 "
                          "WHERE ON_DAY = 1")
        .arg(m_table);
}

void TradeSums::waitForHeldStatistics() const
{
    if (m_heldStatistics)
        m_heldStatistics->wait();
}
