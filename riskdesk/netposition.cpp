#include "riskdesk/netposition.h"

#include "foundation/con3.h"
#include "foundation/readhelpers.h"
#include "riskdesk/clientslices.h"
#include "riskdesk/cyclesql.h"
#include "riskdesk/tradesums.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

using cyclesql::emptyAs;
using cyclesql::minus;
using cyclesql::money;
using cyclesql::over;
using cyclesql::plus;
using cyclesql::rounded;
using cyclesql::times;

namespace {

// The summed trades of open futures and options: contracts expiring on or
// after the working date.
const char* const kOpenContracts =
    "SELECT s.* FROM {SUMS} s WHERE s.EXPIRYDATE >= ? "
    "AND (s.SECURITYNAME LIKE 'FUT%' OR s.SECURITYNAME LIKE 'OPT%')";

// The rate columns of DLYMGN in the order the table lists them.
constexpr const char* kDailyMarginRates[] = {"ADDMARGL", "ADDMARGS", "CASHMGNLNG", "CASHMGNSHORT", "DLYMARGIN",
                                             "TENMGN",   "PREEXP",   "ELM_LONG",   "ELM_SHORT",    "INITMARGIN"};

// The prices of the working date (the highest where rows repeat): a
// future's by contract and strike, an option's also by option type. Two
// grouped tables, not one of both kinds: a server knows that each key of a
// grouped table is one row, and so hashes the prices rather than the
// positions.
const char* const kFuturePrices =
    "SELECT EXCHANGE, CONTNAME, COALESCE(STRIKEPRICE, 0) AS STRIKE, MAX(CLOSPRICE) AS CLOSPRICE "
    "FROM CODAILYPRICE WHERE WDATE = ? GROUP BY EXCHANGE, CONTNAME, COALESCE(STRIKEPRICE, 0)";
const char* const kOptionPrices =
    "SELECT EXCHANGE, CONTNAME, COALESCE(STRIKEPRICE, 0) AS STRIKE, OPTIONTYPE, MAX(CLOSPRICE) AS CLOSPRICE "
    "FROM CODAILYPRICE WHERE WDATE = ? AND OPTIONTYPE IS NOT NULL "
    "GROUP BY EXCHANGE, CONTNAME, COALESCE(STRIKEPRICE, 0), OPTIONTYPE";

QString rate(const QString& table, const char* column)
{
    return QStringLiteral("COALESCE(%1.%2, 0)").arg(table, QLatin1String(column));
}

// Percentages of the additional margin charged on each side; extreme-loss
// rates and, on the platform, the initial margin take part per contract.
QStringList shortRates(const QString& d)
{
    return {rate(d, "ADDMARGS"), rate(d, "CASHMGNSHORT"), rate(d, "DLYMARGIN"), rate(d, "TENMGN"), rate(d, "PREEXP")};
}

QStringList longRates(const QString& d)
{
    return {rate(d, "ADDMARGL"), rate(d, "CASHMGNLNG"), rate(d, "DLYMARGIN"), rate(d, "TENMGN"), rate(d, "PREEXP")};
}

QString platformInitialMargin(const QString& d)
{
    return QStringLiteral("CASE WHEN %1.EXCHANGE = 'TAVRO' THEN %2 ELSE 0 END").arg(d, rate(d, "INITMARGIN"));
}

// The daily margins in force, each with its short and long rates added up:
// once for each of a few hundred symbols and expiries, not for every position.
QString dailyMarginsWithRates(const Con3& con)
{
    const QString m = QStringLiteral("m");
    return QStringLiteral("SELECT m.*, %1 AS SHORT_RATE, %2 AS LONG_RATE FROM (%3) m")
        .arg(plus(con, shortRates(m) << rate(m, "ELM_SHORT") << platformInitialMargin(m)),
             plus(con, longRates(m) << rate(m, "ELM_LONG") << platformInitialMargin(m)),
             DailyMarginAsOf(con, QStringLiteral("?")));
}

// A client with no status, or an empty one, counts as active. Written as
// plain comparisons, which the server estimates from its statistics: an
// expression over the column it takes for a handful of rows, and then
// loops over the daily margins for every position.
const char* const kActiveClient = "(pm.STATUS IS NULL OR pm.STATUS = '' OR pm.STATUS = 'ACTIVE')";

// Trades summed, then set against the contract, the client, the price and
// the daily-margin rates.
QString positionsSql(const Con3& con)
{
    return QStringLiteral(R"(
SELECT a.*, c.MKTLOT AS LOT, c.COMULTIPLIER AS CONTRACT_MULT,
       COALESCE(pf.CLOSPRICE, po.CLOSPRICE, 0) AS RATE,
       COALESCE(pm.TRX_PER, 0) AS TRX_PER,
       COALESCE(dm.SHORT_RATE, 0) AS SHORT_RATE,
       COALESCE(dm.LONG_RATE, 0) AS LONG_RATE
FROM (%1) a
JOIN COCONTRACTS c ON c.EXCHANGE = a.EXCHANGE AND c.CONTNAME = a.SECURITYNAME
JOIN PARTYMST pm ON pm.PAR_CODE = a.CLIENTCODE AND %2
LEFT JOIN (%3) pf ON pf.EXCHANGE = a.EXCHANGE AND pf.CONTNAME = a.SECURITYNAME AND pf.STRIKE = COALESCE(a.STRIKEPRICE, 0)
                 AND a.INSTRUMENT_TYPE LIKE 'FUT%'
LEFT JOIN (%4) po ON po.EXCHANGE = a.EXCHANGE AND po.CONTNAME = a.SECURITYNAME AND po.STRIKE = COALESCE(a.STRIKEPRICE, 0)
                 AND po.OPTIONTYPE = a.OPTIONTYPE AND (a.INSTRUMENT_TYPE IS NULL OR a.INSTRUMENT_TYPE NOT LIKE 'FUT%')
LEFT JOIN (%5) dm ON dm.EXCHANGE = a.EXCHANGE AND dm.SYMBOL = a.SYMBOL AND dm.EXPIRYDATE = a.EXPIRYDATE)")
        .arg(QLatin1String(kOpenContracts), QLatin1String(kActiveClient), QLatin1String(kFuturePrices),
             QLatin1String(kOptionPrices), dailyMarginsWithRates(con));
}

// With the additional margin on the net: per client and MCX symbol the net
// over all expiries, the nearest expiry, and the one row of that expiry that
// carries the charge: the future, or else the first by contract name, then
// option type ('CE' before 'PE'), then strike (an empty one first).
QString withSymbolNet(const Con3& con, const QString& positions)
{
    return QStringLiteral(R"(
SELECT g.*,
       SUM(%2) OVER (PARTITION BY g.EXCHANGE, g.CLIENTCODE, g.SYMBOL) AS SYMBOL_NET,
       MIN(g.EXPIRYDATE) OVER (PARTITION BY g.EXCHANGE, g.CLIENTCODE, g.SYMBOL) AS NEAR_EXPIRY,
       ROW_NUMBER() OVER (PARTITION BY g.EXCHANGE, g.CLIENTCODE, g.SYMBOL, g.EXPIRYDATE
                          ORDER BY CASE WHEN g.INSTRUMENT_TYPE LIKE 'FUT%' THEN 0 ELSE 1 END,
                                   g.SECURITYNAME NULLS FIRST, g.OPTIONTYPE NULLS FIRST,
                                   g.STRIKEPRICE NULLS FIRST, g.TRADE_MULT NULLS FIRST) AS EXPIRY_RANK
FROM (%1) g)")
        .arg(positions, rounded(con, QStringLiteral("g.N"), 0));
}

QString inContracts(const Con3& con, const QString& quantity)
{
    return QStringLiteral("CASE WHEN COALESCE(w.LOT, 0) = 0 THEN 0 ELSE %1 END")
        .arg(rounded(con, over(con, quantity, QStringLiteral("w.LOT")), 0));
}

// The position rows over {SUMS}, and the NETPOS columns they fill.
struct PositionsSelect {
    QStringList columns;
    QString sql;
};

PositionsSelect positionsSelect(const Con3& con, const NetPositionOptions& o)
{
    // Values are the summed quantity x price times the multiplier, which is
    // the same for every trade of a position.
    const QString m = QStringLiteral("COALESCE(w.TRADE_MULT, 0)");
    const QString mtm =
        money(con, times(con, {m, minus(con, times(con, {"w.RATE", "w.N"}), QStringLiteral("w.NET_VALUE"))}));
    const QString mtmColumn = o.includeTransactionTax
        ? money(con, minus(con, mtm, QStringLiteral("ABS(%1)").arg(over(con, times(con, {mtm, "w.TRX_PER"}), "100"))))
        : mtm;
    const QString avgRate = o.excludeOpeningInAvgRate
        ? QStringLiteral("CASE WHEN w.DAY_N * %1 = 0 THEN 0 ELSE %2 END")
              .arg(m, money(con, over(con, QStringLiteral("w.DAY_VALUE"), QStringLiteral("w.DAY_N"))))
        : QStringLiteral("CASE WHEN w.N * %1 = 0 THEN 0 ELSE %2 END")
              .arg(m, money(con, over(con, QStringLiteral("w.NET_VALUE"), QStringLiteral("w.N"))));
    const QString value = QStringLiteral("ABS(%1)").arg(times(con, {"w.N", m, "w.RATE"}));
    const QString perContract =
        QStringLiteral("CASE WHEN w.N < 0 THEN %1 WHEN w.N > 0 THEN %2 END")
            .arg(money(con, over(con, times(con, {"w.SHORT_RATE", value}), "100")),
                 money(con, over(con, times(con, {"w.LONG_RATE", value}), "100")));
    QString addMargin = perContract;
    QString from = QStringLiteral("(%1) w").arg(positionsSql(con));
    if (o.addMarginOnNet) {
        // On the row's own closing rate and multiplier as stored.
        const QString rates = QStringLiteral("CASE WHEN w.SYMBOL_NET < 0 THEN %1 ELSE %2 END")
                                  .arg(plus(con, shortRates("dn")), plus(con, longRates("dn")));
        const QString charge = over(con,
                                    times(con, {"ABS(w.SYMBOL_NET)", rates, money(con, QStringLiteral("w.RATE")),
                                                QStringLiteral("COALESCE(%1, 0)")
                                                    .arg(rounded(con, QStringLiteral("w.CONTRACT_MULT"), 9))}),
                                    "100");
        const QString onNet =
            QStringLiteral("CASE WHEN w.EXPIRY_RANK = 1 AND w.EXPIRYDATE = w.NEAR_EXPIRY AND dn.SYMBOL IS NOT NULL "
                           "AND w.SYMBOL_NET <> 0 THEN %1 END")
                .arg(money(con, charge));
        addMargin = QStringLiteral("CASE WHEN w.EXCHANGE = 'MCX' THEN %1 ELSE %2 END").arg(onNet, perContract);
        from = QStringLiteral("(%1) w LEFT JOIN (%2) dn ON w.EXCHANGE = 'MCX' AND dn.EXCHANGE = 'MCX' "
                              "AND dn.SYMBOL = w.SYMBOL AND dn.EXPIRYDATE = w.NEAR_EXPIRY")
                   .arg(withSymbolNet(con, positionsSql(con)), DailyMarginAsOf(con, QStringLiteral("?")));
    }
    const QString netQty = rounded(con, QStringLiteral("w.N"), 0);
    const QString broughtForward = rounded(con, minus(con, QStringLiteral("w.N"), QStringLiteral("w.DAY_N")), 0);
    const QString lotsExchanges = QStringLiteral("w.EXCHANGE IN ('MCX', 'TAVRO')");

    QStringList columns;
    QStringList values;
    auto put = [&](const char* column, const QString& value) {
        columns << QLatin1String(column);
        values << value;
    };
    put("EXCHANGE", QStringLiteral("w.EXCHANGE"));
    put("CODE", QStringLiteral("w.CLIENTCODE"));
    put("INSTRUMENT_TYPE", QStringLiteral("w.INSTRUMENT_TYPE"));
    put("SYMBOL", QStringLiteral("w.SYMBOL"));
    put("EXPIRYDATE", QStringLiteral("w.EXPIRYDATE"));
    put("OPTIONTYPE", emptyAs("w.OPTIONTYPE", "'FF'"));
    put("STRIKEPRICE", QStringLiteral("w.STRIKEPRICE"));
    // Brought-forward and net quantities in contracts for MCX and the platform.
    put("BFQTY", QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END")
                     .arg(lotsExchanges, inContracts(con, broughtForward), broughtForward));
    put("PURQTY", rounded(con, QStringLiteral("w.BUY_QTY"), 0));
    put("PUR_VALUE", money(con, times(con, {"w.BUY_VALUE", m})));
    put("SALEQTY", rounded(con, minus(con, QStringLiteral("w.BUY_QTY"), QStringLiteral("w.DAY_N")), 0));
    put("SALE_VALUE",
        money(con, times(con, {minus(con, QStringLiteral("w.BUY_VALUE"), QStringLiteral("w.NET_VALUE")), m})));
    put("NET_QTY", netQty);
    put("NET_VALUE", money(con, times(con, {"w.NET_VALUE", m})));
    put("CLOSE_RATE", money(con, QStringLiteral("w.RATE")));
    put("MTM", mtmColumn);
    put("EXPO", money(con, times(con, {"w.N", m, "w.RATE"})));
    put("LOTSIZE", rounded(con, QStringLiteral("w.LOT"), 0));
    put("SAMEDAY_PL",
        money(con, times(con, {m, minus(con, times(con, {"w.RATE", "w.DAY_N"}), QStringLiteral("w.DAY_VALUE"))})));
    put("MULTIPLIER", rounded(con, QStringLiteral("w.CONTRACT_MULT"), 9));
    put("AVGRATE", avgRate);
    put("ADDMARGIN", addMargin);
    put("SAMEDAY_NETVALUE", money(con, times(con, {"w.DAY_VALUE", m})));
    // The day's turnover: its purchases and its sales.
    const QString turnover = plus(con, {"w.DAY_VALUE", times(con, {"2", "w.DAY_SELL_VALUE"})});
    put("TRNXCHRG", money(con, over(con, times(con, {turnover, m, "w.TRX_PER"}), "100")));
    put("CTT", o.chargeCtt ? money(con, times(con, {"w.DAY_SELL_VALUE", m, "0.0001"})) : QStringLiteral("0"));
    put("MKTLOT", QStringLiteral("CASE WHEN %1 THEN %2 WHEN w.EXCHANGE = 'NCDEX' THEN %3 END")
                      .arg(lotsExchanges, inContracts(con, netQty), netQty));
    return {columns, QStringLiteral("SELECT %1 FROM %2").arg(values.join(QStringLiteral(", ")), from)};
}

QString insertSql(const Con3& con, const NetPositionOptions& o)
{
    const PositionsSelect positions = positionsSelect(con, o);
    return QStringLiteral("INSERT INTO NETPOS (%1) %2").arg(positions.columns.join(QStringLiteral(", ")), positions.sql);
}

// The positions in runs of clients, each built on the helper that holds the
// run's sums (TradeSums::heldBy) from the moment this is made, and handed
// over as they are read, so that store() writes them into NETPOS while the
// helpers are still building: on a server in chunks of its binary form, else
// each run's as values.
class PositionsOnHelpers {
public:
    PositionsOnHelpers(const Con3& con, const TradeSums& trades, const NetPositionOptions& options)
        : m_running(trades.heldBy()->count())
    {
        // One statement for every helper: each names its own held table the same way.
        const PositionsSelect positions = positionsSelect(con, options);
        m_columns = positions.columns;
        const QString held = TradeSums::heldTable(con);
        QString sql = positions.sql;
        sql.replace(QLatin1String("{SUMS}"), held);
        m_binary = con.dialect().readsInBulk();
        // Every parameter of the statement is the working date: written in
        // for a stream, else bound.
        QVariantList params;
        if (m_binary)
            sql.replace(QLatin1Char('?'), con.dateLiteral(trades.day()));
        else
            params = QVariantList(sql.count(QLatin1Char('?')), trades.day());
        // Planned on the statistics of the held rows, which each helper
        // brings up to date before it takes this (TradeSums::Collect).
        m_batch = trades.heldBy()->startOnEach(con.settings(), [this, sql, params](Con3& helper, int) {
            const Ended ended(*this);
            if (!m_binary) {
                Chunk chunk;
                chunk.values = clientslices::readRows(helper, sql, params);
                chunk.rows = chunk.values.size();
                hand(std::move(chunk));
                return;
            }
            // In the server's binary form: NETPOS parses no text of the
            // positions' many decimals.
            const std::unique_ptr<BinaryReader> stream = helper.binaryRead(sql, int(m_columns.size()));
            for (;;) {
                Chunk chunk;
                chunk.rows = stream->readSome(chunk.data, kChunkRows);
                if (chunk.rows == 0)
                    break;
                hand(std::move(chunk));
            }
        });
    }
    PositionsOnHelpers(const PositionsOnHelpers&) = delete;
    PositionsOnHelpers& operator=(const PositionsOnHelpers&) = delete;

    // Into NETPOS, which the caller has emptied in its transaction. Once a
    // run fails nothing more is stored: its error is thrown, and the copy and
    // the caller's transaction are abandoned.
    void store(Con3& con)
    {
        const std::unique_ptr<BinaryInserter> binary =
            m_binary ? con.binaryInsert(QStringLiteral("NETPOS"), m_columns) : nullptr;
        const std::unique_ptr<BulkInserter> values =
            m_binary ? nullptr : con.bulkInsert(QStringLiteral("NETPOS"), m_columns);
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(m_mutex);
                m_handed.wait(lock, [this] { return m_failed || !m_chunks.empty() || m_running == 0; });
                if (m_failed || m_chunks.empty())
                    break;
                chunk = std::move(m_chunks.front());
                m_chunks.pop_front();
            }
            if (binary)
                binary->write(chunk.data, chunk.rows);
            for (const QVariantList& row : chunk.values)
                values->addRow(row);
        }
        m_batch.wait();
        if (binary)
            binary->finish();
        else
            values->finish();
    }

private:
    static constexpr size_t kChunkRows = 2000;

    // Rows in the server's binary form, or as values.
    struct Chunk {
        QByteArray data;
        std::vector<QVariantList> values;
        size_t rows = 0;
    };

    // Marks a run ended as its task ends, failed where an error leaves it.
    struct Ended {
        explicit Ended(PositionsOnHelpers& p) : positions(p) {}
        ~Ended()
        {
            {
                const std::lock_guard lock(positions.m_mutex);
                --positions.m_running;
                positions.m_failed = positions.m_failed || std::uncaught_exceptions() > 0;
            }
            positions.m_handed.notify_all();
        }
        PositionsOnHelpers& positions;
    };

    void hand(Chunk&& chunk)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_chunks.push_back(std::move(chunk));
        }
        m_handed.notify_all();
    }

    QStringList m_columns;
    bool m_binary = false;
    std::mutex m_mutex;
    std::condition_variable m_handed;
    std::deque<Chunk> m_chunks;
    int m_running;
    bool m_failed = false;
    ReadHelpers::Batch m_batch; // last: waited for before the rest goes
};

} // namespace

QString DailyMarginAsOf(const Con3& con, const QString& dateParam)
{
    // The first row of each key as PICK < 2: a server takes an equality on a
    // row number for a handful of rows, and then hashes the positions joined
    // to it instead of these few hundred.
    QStringList rates;
    QStringList order;
    for (const char* c : kDailyMarginRates) {
        rates << QStringLiteral("d.%1").arg(QLatin1String(c));
        order << QStringLiteral("COALESCE(d.%1, 0) DESC").arg(QLatin1String(c));
    }
    QStringList summed;
    for (const QString& r : rates)
        summed << QStringLiteral("COALESCE(%1, 0)").arg(r);
    return QStringLiteral("SELECT r.* FROM (SELECT d.EXCHANGE, d.SYMBOL, d.EXPIRYDATE, %1, d.EXPMARGIN, "
                          "ROW_NUMBER() OVER (PARTITION BY d.EXCHANGE, d.SYMBOL, d.EXPIRYDATE "
                          "ORDER BY d.MDATE DESC, %2 DESC, %3, COALESCE(d.EXPMARGIN, 0) DESC) AS PICK "
                          "FROM DLYMGN d WHERE d.MDATE <= %4) r WHERE r.PICK < 2")
        .arg(rates.join(QStringLiteral(", ")), plus(con, summed), order.join(QStringLiteral(", ")), dateParam);
}

void BuildNetPositions(Con3& con, const TradeSums& trades, const NetPositionOptions& options,
                       const std::function<void(const QString&)>& onStep)
{
    auto step = [&](const char* number) {
        if (onStep)
            onStep(QLatin1String(number));
    };
    // Built on the helpers while NETPOS is emptied here.
    std::optional<PositionsOnHelpers> onHelpers;
    if (trades.heldBy())
        onHelpers.emplace(con, trades, options);
    Transaction tx(con);
    step("6");
    con.emptyForRebuild(QStringLiteral("NETPOS"));
    step("9");
    if (onHelpers) {
        onHelpers->store(con);
        trades.waitForHeldStatistics();
    } else {
        const QString sql = trades.into(insertSql(con, options));
        // Every value the statement binds is the working date.
        const QVariantList params(sql.count(QLatin1Char('?')), trades.day());
        con.noteRowsAdded(QStringLiteral("NETPOS"), con.exec(sql, params).numRowsAffected());
    }
    tx.commit();
}

void BuildNetPositions(Con3& con, const NetPositionOptions& options,
                       const std::function<void(const QString&)>& onStep)
{
    BuildNetPositions(con, TradeSums::Collect(con, options.workDate), options, onStep);
}
