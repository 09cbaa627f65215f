/*
 * Makes up a day's margin parameters for the contracts and traded options already in the database,
 * so COCONTRACTS and COTRNMAST must be filled first. insertRiskParameters() goes over the
 * contracts, writing daily margins and the futures' risk rows and noting prices in the two
 * RiskTables. The per-symbol rows, option series and symbol pairs come after, because they use
 * those prices and names. Margins and scan ranges are drawn from the day's seed and a text key,
 * not from a running generator, so an added contract does not shift those of the others.
 */
#include "tools/riskgen/riskparameters.h"

#include "foundation/columnscale.h"
#include "foundation/con3.h"
#include "tools/gensupport/seededrandom.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace riskgen {
namespace {

using gensupport::mix;

// A fraction in [0, 1) fixed by the seed and a text.
double unit(quint64 seed, const QString& key)
{
    return double(mix(seed ^ gensupport::stableHash(key)) % 1000000ULL) / 1e6;
}

struct Contract {
    QString exchange;
    QString type;
    QString symbol;
    QDate expiry;
    double price = 0;
};

// The sixteen SPAN scenarios of one unit: price moves of ±1/3, ±2/3 and ±3/3
// of the scan range with volatility up and down, and two extreme moves.
QVariantList scenarios(double range, double volatility)
{
    // Each of the first seven moves stands twice, for volatility up at even places and down at odd
    // ones. The last two are 1.05 times the range, once each way.
    static const double moves[] = {0, 0, 1.0 / 3, 1.0 / 3, -1.0 / 3, -1.0 / 3, 2.0 / 3, 2.0 / 3,
                                   -2.0 / 3, -2.0 / 3, 1, 1, -1, -1, 3 * 0.35, -3 * 0.35};
    QVariantList out;
    for (int i = 0; i < 16; ++i) {
        const double vol = i < 14 ? (i % 2 == 0 ? volatility : -volatility) : 0;
        // The move's sign is turned, so a price rise gives a negative figure. With range 90 and
        // volatility 9, entries 2 and 3 are -30 + 9 = -21 and -30 - 9 = -39; the last two, without
        // volatility, are -94.5 and 94.5.
        out << std::round((-moves[i] * range + vol) * 100) / 100;
    }
    return out;
}

// Keeps one prepared insert for a risk-parameter table, built once and run per row. The column
// list in the constructor and the value list in row() must stay in the same order: 11 leading
// columns, then PARA01 to PARA16.
class RiskWriter {
public:
    explicit RiskWriter(Con3& con, const QString& table)
    {
        QStringList columns{"EXCHANGE", "WDATE", "INSTRUMENT_TYPE", "SYMBOL", "INDEXTYPE", "PRICE", "EXPDATE",
                            "SPREADVAL", "DELTA", "STRIKEPRICE", "CALLPUTFLAG"};
        for (int i = 1; i <= 16; ++i)
            columns << QStringLiteral("PARA%1").arg(i, 2, 10, QLatin1Char('0'));
        QStringList marks(columns.size(), QStringLiteral("?"));
        m_insert = con.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(Con3::checkedIdentifier(table), columns.join(", "), marks.join(", ")));
    }

    void row(const QString& exchange, const QDate& wdate, const QString& instrumentType, const QString& symbol,
             const QString& indexType, double price, const QDate& expiry, double spreadVal, const QVariant& delta,
             const QVariant& strike, const QString& callPut, QVariantList paras = {})
    {
        // A call without scenarios gets 16 zeros, so that the values match the statement's 27
        // marks.
        while (paras.size() < 16)
            paras << 0.0;
        QVariantList values{exchange, wdate, instrumentType, symbol, indexType, price, expiry, spreadVal, delta,
                            strike, callPut};
        values += paras;
        Con3::execPrepared(m_insert, values);
    }

private:
    QSqlQuery m_insert;
};

std::vector<Contract> contractsOf(Con3& con)
{
    std::vector<Contract> out;
    // Sorting by exchange first puts an NCDEX future ahead of the platform's with the same symbol
    // and expiry, so the caller keeps the NCDEX one for both.
    QSqlQuery q = con.exec("SELECT EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTCLOSPRICE FROM COCONTRACTS "
                           "WHERE SYMBOL IS NOT NULL AND EXPIRYDATE IS NOT NULL "
                           "ORDER BY EXCHANGE, SYMBOL, EXPIRYDATE, INSTRUMENT_TYPE");
    while (q.next())
        out.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                       Con3::toDate(q.value(3)), q.value(4).toDouble()});
    return out;
}

// One risk-parameter table: its rows, and the prices already given to its
// symbols and futures.
struct RiskTable {
    RiskTable(Con3& con, const QString& table, const QString& exchange)
        : writer(con, table)
        , exchange(exchange)
    {
    }
    // The price of that very future, else one of the symbol's, else 0 when the symbol has no
    // future here.
    double futurePrice(const QString& symbol, const QDate& expiry) const
    {
        return futures.value({symbol, expiry}, symbols.value(symbol, 0));
    }

    RiskWriter writer;
    QString exchange;
    QMap<QString, double> symbols;                 // symbol: a price of it
    QMap<QPair<QString, QDate>, double> futures;   // symbol and expiry: price
};

} // namespace

void insertRiskParameters(Con3& con, const RiskDay& day)
{
    const std::vector<Contract> contracts = contractsOf(con);
    Transaction tx(con);
    RiskTable mcx(con, "REPCAT$_PARAM_FILE", "MCX");
    // NCDEX's parameters price the platform's symbols too.
    RiskTable ncdex(con, "REPCAT$_PARAM_FILE_NCDEX", "NCDEX");
    const auto tableOf = [&](const QString& exchange) -> RiskTable& {
        return exchange == QLatin1String("MCX") ? mcx : ncdex;
    };
    // Numbers as their columns keep them, so that both engines hold the same.
    const ColumnScale percentColumns(con, QStringLiteral("COMTMPER"));
    const ColumnScale dailyColumns(con, QStringLiteral("DLYMGN"));
    QSqlQuery percent = con.prepare("INSERT INTO COMTMPER (INSTRUMENT, LOTSIZE, MTMVALPER, EXCHANGE, EXPIRYDATE) "
                                    "VALUES (?, 0, ?, ?, ?)");
    QSqlQuery daily = con.prepare("INSERT INTO DLYMGN (MDATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, INITMARGIN, "
                                  "EXPMARGIN, PREEXP, TOTMARGIN, ADDMARGL, ADDMARGS, CASHMGNLNG, CASHMGNSHORT, "
                                  "EXCHANGE, DLYMARGIN, TENMGN, ELM_LONG, ELM_SHORT) "
                                  "VALUES (?, 'FUTCOM', ?, ?, ?, ?, 0, ?, ?, ?, 0, 0, ?, 0, 0, ?, ?)");
    // One daily-margin row per exchange, symbol, expiry and margin date: a
    // contract's futures and options share it, and a day that has its own
    // rows (the broker day's) keeps them.
    QSet<QString> dailyKeys;
    {
        QSqlQuery q = con.exec("SELECT EXCHANGE, SYMBOL, EXPIRYDATE FROM DLYMGN WHERE MDATE = ?", {day.workDate});
        while (q.next())
            dailyKeys.insert(q.value(0).toString() + '|' + q.value(1).toString() + '|'
                             + Con3::toDate(q.value(2)).toString(Qt::ISODate));
    }

    for (const Contract& c : contracts) {
        const QString key = c.exchange + c.symbol + c.expiry.toString(Qt::ISODate);
        // A contract without a closing price gets a whole number from 100 to 10000; a draw of 0.5
        // gives 5050.
        const double price = c.price > 0 ? c.price : std::round(100 + 9900 * unit(day.seed, key));
        // The letter added to the key gives each figure a draw of its own; with the bare key
        // throughout, exposure, margin and range would rise and fall together. Exposure runs from
        // 1 up to 3, init from 4 up to 10.
        const double exposure = 1 + 2 * unit(day.seed, key + "E");
        const double init = 4 + 6 * unit(day.seed, key + "I");
        const QString dailyKey = c.exchange + '|' + c.symbol + '|' + c.expiry.toString(Qt::ISODate);
        if (!dailyKeys.contains(dailyKey)) {
            dailyKeys.insert(dailyKey);
            const auto rate = [&](const char* column, double value) { return dailyColumns(column, value); };
            Con3::execPrepared(daily, {day.workDate, c.symbol, c.expiry, rate("INITMARGIN", init),
                                       rate("EXPMARGIN", exposure), rate("TOTMARGIN", init + 3), 0.5, 0.5, c.exchange,
                                       0.25, 0.25});
        }
        // Options have their daily row by now; their rows per series come later, from the trades.
        if (!c.type.startsWith(QLatin1String("FUT")))
            continue;
        RiskTable& t = tableOf(c.exchange);
        // Each later contract of the symbol overwrites this, so the last one read stays. It is set
        // before the check below, so a platform contract skipped there still counts.
        t.symbols[c.symbol] = price;
        if (t.futures.contains({c.symbol, c.expiry}))
            continue; // the platform's contract of an NCDEX future
        t.futures[{c.symbol, c.expiry}] = price;
        // A price of 1000 and a draw of 0.4 give 1000 * (0.03 + 0.02) = 50, and so a volatility
        // figure of 5 below.
        const double range = price * (0.03 + 0.05 * unit(day.seed, key + "R"));
        // Two rows per future: the first carries the price with zero scenarios, the second the
        // scenarios with price 0.
        t.writer.row(t.exchange, day.workDate, "C", c.symbol, "FUT", price, c.expiry, 0, 1.0, 0.0, QString());
        t.writer.row(t.exchange, day.workDate, "C", c.symbol, "FUT", 0, c.expiry, 0, 1.0, 0.0, QString(),
                     scenarios(range, range * 0.1));
        // MCX percentages go in per future, with its expiry; those of the other table's symbols
        // are written once per symbol below, without exchange or expiry.
        if (c.exchange == QLatin1String("MCX"))
            Con3::execPrepared(percent, {c.symbol, percentColumns("MTMVALPER", exposure), "MCX", c.expiry});
    }
    for (auto it = mcx.symbols.cbegin(); it != mcx.symbols.cend(); ++it) {
        mcx.writer.row("MCX", day.workDate, "C", it.key(), "OPT", it.value(), {}, 0, 1.0, 0.0, QString());
        mcx.writer.row("MCX", day.workDate, "S", it.key(), "OPT", 0, {}, 20 + 80 * unit(day.seed, it.key() + "S"), {},
                       {}, QString());
    }
    for (auto it = ncdex.symbols.cbegin(); it != ncdex.symbols.cend(); ++it) {
        ncdex.writer.row("NCDEX", day.workDate, "C", it.key(), "OPT", it.value(), {}, 0, 1.0, 0.0, QString());
        ncdex.writer.row("NCDEX", day.workDate, "S", it.key(), "FUT", 0, {}, 2 + 10 * unit(day.seed, it.key() + "S"),
                         0.0, 0.0, QString());
        Con3::execPrepared(percent, {it.key(), percentColumns("MTMVALPER", 2 + 3 * unit(day.seed, it.key() + "E")),
                                     QVariant(), QDate()});
    }

    // One row per option series traded, the first of a symbol's portfolio
    // marked "C" as the MCX files have it. Read whole first: a connection
    // runs one statement at a time.
    struct Series {
        QString exchange;
        QString symbol;
        QDate expiry;
        double strike;
        bool call;
    };
    std::vector<Series> traded;
    {
        QSqlQuery q = con.exec("SELECT DISTINCT EXCHANGE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE FROM COTRNMAST "
                               "WHERE INSTRUMENT_TYPE LIKE 'OPT%' AND EXPIRYDATE IS NOT NULL "
                               "ORDER BY EXCHANGE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE");
        while (q.next())
            traded.push_back({q.value(0).toString(), q.value(1).toString(), Con3::toDate(q.value(2)),
                              q.value(3).toDouble(), q.value(4).toString().startsWith(QLatin1Char('C'))});
    }
    QString lastPortfolio;
    for (const Series& o : traded) {
        RiskTable& t = tableOf(o.exchange);
        // Without a known price the strike stands in, which makes the moneyness 0.
        const double underlying = t.futurePrice(o.symbol, o.expiry) > 0 ? t.futurePrice(o.symbol, o.expiry) : o.strike;
        // With underlying 1000 and strike 950, 5 * 50 / 1000 = 0.25, so a call's delta is 0.75 and
        // a put's -0.25. The clamp holds calls within 0.05 to 0.95 and puts within -0.95 to -0.05,
        // and the 1.0 guards against dividing by zero.
        const double moneyness = std::clamp(5 * (underlying - o.strike) / std::max(1.0, underlying), -0.45, 0.45);
        const double delta = o.call ? 0.5 + moneyness : -0.5 + moneyness;
        // For the same strike the call costs 30 + 25 = 55 and the put 30 - 25 = 5. Far out of the
        // money the sum drops below zero, hence the floor of 1.
        const double premium =
            std::max(1.0, std::round(underlying * 0.03 + (o.call ? 1 : -1) * (underlying - o.strike) / 2));
        const QString portfolio = t.exchange + o.symbol;
        // The series of an exchange come sorted by symbol, so comparing with the row before is
        // enough to find the first.
        t.writer.row(t.exchange, day.workDate, portfolio == lastPortfolio ? QString() : QStringLiteral("C"), o.symbol,
                     "OPT", premium, o.expiry, 0, delta, o.strike, o.call ? "C" : "P",
                     scenarios(underlying * 0.05 * std::fabs(delta), underlying * 0.005));
        lastPortfolio = portfolio;
    }

    // Pairs of neighbouring MCX symbols, one lot against one to ten.
    const QStringList names = mcx.symbols.keys();
    QSqlQuery pair = con.prepare("INSERT INTO MARGINBENMST (EXCHANGE, SYMBOL1, LOTRATIO1, SYMBOL2, LOTRATIO2) "
                                 "VALUES ('MCX', ?, 1, ?, ?)");
    // Steps by two, so no symbol is in two pairs. keys() comes sorted, which keeps the pairs the
    // same from run to run, and an odd last symbol stays unpaired.
    for (int i = 0; i + 1 < names.size() && i / 2 < day.benefitPairs; i += 2)
        Con3::execPrepared(pair, {names[i], names[i + 1], 1 + int(mix(day.seed + quint64(i)) % 10)});
    tx.commit();
}

} // namespace riskgen
