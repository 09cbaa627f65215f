/*
 * Walks a rate for each token and hands the result out as live ticks. loadTokens() reads tokens
 * and starting rates from two broadcast tables; each next() picks a token, moves its rate and
 * copies its running figures into a tick. Those figures live in m_tokens, so highs, lows and
 * quantities build up until the tokens are loaded again, while the tick count runs on.
 * seedSecurities() shares none of this state: it fills the same tables from the contract master,
 * for a later loadTokens() to read.
 */
#include "tools/feedsim/livefeed.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/rounding.h"
#include "foundation/schema/schema.h"
#include "prices/writelocks.h"
#include "tools/gensupport/seededrandom.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace feedsim {
namespace {

struct Table {
    QString name;
    QString symbolColumn;
    QString exchange; // as CODAILYPRICE names it
    QChar code;       // the routine's EXCH
};

const Table kTables[] = {
    {QStringLiteral("SECUMCX"), QStringLiteral("SYMBM"), QStringLiteral("MCX"), QLatin1Char('M')},
    {QStringLiteral("SECUNCDX"), QStringLiteral("SYMBL"), QStringLiteral("NCDEX"), QLatin1Char('L')},
};

// Both sides of the price lookup build their key here. Two decimals give equal strikes the same
// text, and an empty option type counts as FF, so a future ends in |0.00|FF whether its row says
// FF or nothing.
QString priceKey(const QString& contract, double strike, const QString& optionType)
{
    return contract + QLatin1Char('|') + QString::number(strike, 'f', 2) + QLatin1Char('|')
        + (optionType.isEmpty() ? QStringLiteral("FF") : optionType);
}

// The latest non-zero price of each contract of the exchange.
QHash<QString, double> latestPrices(Con3& con, const QString& exchange)
{
    // Rows come oldest first and insert() replaces the value of a key already there, so the latest
    // WDATE wins. Without the order an old price could stay.
    QSqlQuery q = con.exec("SELECT CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE FROM CODAILYPRICE "
                           "WHERE EXCHANGE = ? AND COALESCE(CLOSPRICE, 0) <> 0 ORDER BY WDATE",
                           {exchange});
    QHash<QString, double> prices;
    while (q.next())
        prices.insert(priceKey(q.value(0).toString(), q.value(1).toDouble(), q.value(2).toString()),
                      q.value(3).toDouble());
    return prices;
}

} // namespace

TickSource::TickSource(quint64 seed)
    : m_seed(seed)
{
}

int TickSource::loadTokens(Con3& con)
{
    CreateBroadcastTables(con);
    m_tokens.clear();
    for (const Table& t : kTables) {
        const QHash<QString, double> prices = latestPrices(con, t.exchange);
        QSqlQuery q = con.exec(QStringLiteral("SELECT TOKEN, RATE, INSTRUMENT, %1, EXPDATE, STRIKE, CALLPUT FROM %2 "
                                              "WHERE TOKEN IS NOT NULL ORDER BY TOKEN")
                                   .arg(t.symbolColumn, t.name));
        while (q.next()) {
            Token token;
            token.token = q.value(0).toLongLong();
            token.exchange = t.code;
            token.rate = q.value(1).toDouble();
            if (token.rate <= 0) {
                const QString contract = (q.value(2).toString() + q.value(3).toString().trimmed()
                                          + dates::format(Con3::toDate(q.value(4)), QStringLiteral("DDMONYYYY")))
                                             .toUpper();
                // With no stored price either, the token number fixes one: token 300 gives 300 *
                // 37 = 11100, 11100 % 9000 = 2100, so 3100.
                token.rate = prices.value(priceKey(contract, q.value(5).toDouble(), q.value(6).toString()),
                                          double(1000 + token.token * 37 % 9000));
            }
            token.open = token.high = token.low = token.rate;
            m_tokens.push_back(token);
        }
    }
    return int(m_tokens.size());
}

daystart::LiveTick TickSource::next(const QDateTime& now)
{
    // Built from the seed and the tick's number, so the draws below must keep their order (token,
    // step, quantity) for a seed to repeat its ticks.
    gensupport::SeededRandom random(m_seed, m_ticks++);
    Token& t = m_tokens[size_t(random.below(int(m_tokens.size())))];
    // A step of at most a tenth of a percent, in paise.
    t.rate = std::max(0.05, rounding::halfAwayFromZero(t.rate * (1.0 + (random.unit() - 0.5) * 0.002), 2));
    t.high = std::max(t.high, t.rate);
    t.low = std::min(t.low, t.rate);
    t.traded += 1 + random.below(20);
    daystart::LiveTick tick;
    tick.token = t.token;
    tick.exchange = t.exchange;
    tick.rate = t.rate;
    tick.high = t.high;
    tick.low = t.low;
    tick.average = rounding::halfAwayFromZero((t.high + t.low) / 2, 2);
    tick.tradedQuantity = t.traded;
    tick.close = t.open;
    tick.time = tickTime(t.exchange, now);
    tick.turnover = rounding::halfAwayFromZero(t.traded * t.rate, 2);
    tick.quantityTraded = t.traded;
    return tick;
}

qint64 tickTime(QChar exchange, const QDateTime& now)
{
    const QDate epoch = exchange == QLatin1Char('L') ? QDate(1980, 1, 1) : QDate(1970, 1, 1);
    // Both ends are labelled UTC so that the difference is plain clock time, with no zone offset
    // in it. For 'L', 00:01 on 2 January 1980 gives 86460.
    return QDateTime(epoch, QTime(0, 0), Qt::UTC)
        .secsTo(QDateTime(now.date(), now.time(), Qt::UTC));
}

qint64 seedSecurities(Con3& con)
{
    CreateBroadcastTables(con);
    const int mcxSymbolWidth = ColumnFit(con, QStringLiteral("SECUMCX")).width(QStringLiteral("SYMBM"));
    const int ncdexSymbolWidth = ColumnFit(con, QStringLiteral("SECUNCDX")).width(QStringLiteral("SYMBL"));
    Transaction tx(con);
    con.lockExclusive(prices::kBroadcastTableLock);
    qint64 written = 0;
    for (const Table& t : kTables) {
        const int width = t.code == QLatin1Char('M') ? mcxSymbolWidth : ncdexSymbolWidth;
        QSqlQuery q = con.exec("SELECT INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, MKTLOT FROM COCONTRACTS "
                               "WHERE EXCHANGE = ? AND INSTRUMENT_TYPE LIKE 'FUT%' AND SYMBOL IS NOT NULL "
                               "ORDER BY CONTNAME",
                               {t.exchange});
        std::vector<QVariantList> rows;
        qint64 token = 0;
        while (q.next()) {
            const QString symbol = q.value(1).toString();
            // A width of 0 sets no limit. The skip comes before ++token, so the numbers run
            // without gaps.
            if (width > 0 && symbol.size() > width)
                continue;
            if (t.code == QLatin1Char('M'))
                rows.push_back({q.value(0), ++token, symbol, q.value(2), q.value(3), QStringLiteral("FF"), 0});
            else
                rows.push_back({++token, q.value(0), symbol, q.value(2), q.value(3)});
        }
        // Ends the read before the delete goes out on the same connection; the rows were gathered
        // in memory for the same reason.
        q.finish();
        con.exec(QStringLiteral("DELETE FROM %1").arg(t.name));
        // Must follow the order in which the rows above were filled; TOKEN stands second for MCX
        // and first for NCDEX.
        const QStringList columns = t.code == QLatin1Char('M')
            ? QStringList{"INSTRUMENT", "TOKEN", "SYMBM", "EXPDATE", "LOT", "CALLPUT", "STRIKE"}
            : QStringList{"TOKEN", "INSTRUMENT", "SYMBL", "EXPDATE", "LOT"};
        const auto insert = con.bulkInsert(t.name, columns);
        for (const QVariantList& row : rows)
            insert->addRow(row);
        insert->finish();
        written += qint64(rows.size());
    }
    tx.commit();
    return written;
}

} // namespace feedsim
