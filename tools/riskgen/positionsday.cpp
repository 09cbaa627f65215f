/*
 * Fills the contract, client and trade tables with made-up rows and nets the trades into NETPOS.
 * contractsOf() yields the same list for the same day settings, so insertContractsAndClients() and
 * insertTrades() each build it anew and still agree on names and prices. buildPositions() works
 * from the database alone, joining trades to contracts by exchange and name, so it must run after
 * the other two. Each of the three steps commits a transaction of its own.
 */
#include "tools/riskgen/positionsday.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "tools/gensupport/seededrandom.h"

#include <QSqlQuery>
#include <QStringList>
#include <array>
#include <vector>

namespace riskgen {
namespace {

using gensupport::mix;

constexpr std::array<const char*, 10> kMcx = {"GOLD", "SILVER", "CRUDEOIL", "NATGAS", "COPPER",
                                              "ZINC", "LEAD", "NICKEL", "ALUMINIUM", "COTTON"};
constexpr std::array<const char*, 10> kNcdex = {"SOYBEAN", "CHANA", "GUARSEED", "JEERA", "TURMERIC",
                                                "DHANIYA", "CASTOR", "COCUDAKL", "RMSEED", "GUARGUM"};
constexpr int kExpiries = 5;
constexpr int kMcxSymbols = 100;
constexpr int kMcxOptionSymbols = 20;
constexpr int kNcdexSymbols = 60;
constexpr int kPlatformSymbols = 20;

// The first round uses the bare base names; later rounds add their number, so i = 17 with 10 names
// gives NICKEL1. The base is cut where needed to keep a numbered name within 10 characters.
QString symbolName(const char* base, int i, int names)
{
    const QString name = QString::fromLatin1(base);
    const int round = i / names;
    if (round == 0)
        return name;
    const QString suffix = QString::number(round);
    return name.left(10 - suffix.size()) + suffix;
}

struct Contract {
    QString exchange;
    QString type;
    QString symbol;
    QDate expiry;
    double lot = 1;
    double price = 0;
    QString name() const { return type + symbol + dates::format(expiry, "DDMONYYYY"); }
};

std::vector<Contract> contractsOf(const PositionsDay& day)
{
    std::vector<Contract> out;
    const auto add = [&](const QString& exchange, const QString& type, const QString& symbol, int s) {
        for (int e = 0; e < kExpiries; ++e) {
            // Expiries fall on the 20th of the work date's month and of the four after it: 20
            // January to 20 May for 5 January. With a work date after the 20th the first has
            // already expired, and buildPositions() leaves its trades out.
            const QDate month = day.workDate.addMonths(e);
            Contract c{exchange, type, symbol, QDate(month.year(), month.month(), 20)};
            // Seed and s alone fix the hash, so an MCX future and option with the same s share a
            // price, as do NCDEX and the platform through 1000 + s. A hash of 80005 gives lot 10
            // outside NCDEX (remainder 1) and price 105, plus 10 for each later expiry.
            const quint64 h = mix(day.seed ^ quint64(s) * 7919ULL);
            c.lot = exchange == QLatin1String("NCDEX") ? 1 : std::array<double, 4>{1, 10, 30, 100}[h % 4];
            c.price = double(100 + h % 80000) + 10 * e;
            out.push_back(c);
        }
    };
    for (int s = 0; s < kMcxSymbols; ++s)
        add("MCX", "FUTCOM", symbolName(kMcx[s % kMcx.size()], s, kMcx.size()), s);
    for (int s = 0; s < kMcxOptionSymbols; ++s)
        add("MCX", "OPTFUT", symbolName(kMcx[s % kMcx.size()], s, kMcx.size()), s);
    for (int s = 0; s < kNcdexSymbols; ++s)
        add("NCDEX", "FUTCOM", symbolName(kNcdex[s % kNcdex.size()], s, kNcdex.size()), 1000 + s);
    for (int s = 0; s < kPlatformSymbols; ++s)
        add("TAVRO", "FUTCOM", symbolName(kNcdex[s % kNcdex.size()], s, kNcdex.size()), 1000 + s);
    return out;
}

QString clientCode(int i)
{
    return QStringLiteral("C%1").arg(i + 1, 5, 10, QLatin1Char('0'));
}

} // namespace

void insertContractsAndClients(Con3& con, const PositionsDay& day)
{
    Transaction tx(con);
    QSqlQuery contract = con.prepare("INSERT INTO COCONTRACTS (INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, "
                                     "OPTIONTYPE, MKTLOT, COMULTIPLIER, EXCHANGE, CONTCLOSPRICE) "
                                     "VALUES (?, ?, ?, ?, 'FF', ?, 1, ?, ?)");
    for (const Contract& c : contractsOf(day))
        Con3::execPrepared(contract, {c.type, c.symbol, c.expiry, c.name(), c.lot, c.exchange, c.price});
    QSqlQuery client = con.prepare("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, EXPOMGN_PER, GROUPCLIENT, STATUS) "
                                   "VALUES (?, ?, ?, ?, 'ACTIVE')");
    for (int i = 0; i < day.clients; ++i)
        Con3::execPrepared(client, {clientCode(i), QStringLiteral("Client %1").arg(i + 1), 1 + i % 4,
                                    QStringLiteral("G%1").arg(i % 50)});
    tx.commit();
}

void insertTrades(Con3& con, const PositionsDay& day)
{
    const std::vector<Contract> contracts = contractsOf(day);
    const QStringList columns{"TRN_SLNO", "TRADENO", "EXCHANGE", "CLIENTCODE", "TRADE_DATE", "TRADESTATUS",
                              "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "STRIKEPRICE", "OPTIONTYPE", "SECURITYNAME",
                              "TRN_QTY", "TRADEPRICE", "MULTIPLIER"};
    // Sixty rows of 15 columns bind 900 values per statement. Of 500,000 trades, 8,333 full
    // statements take 499,980, and the last 20 go through a shorter statement prepared for them.
    constexpr int kPerStatement = 60;
    QStringList marks(columns.size(), QStringLiteral("?"));
    const QString one = "(" + marks.join(',') + ")";
    const auto sqlFor = [&](int rows) {
        return QStringLiteral("INSERT INTO COTRNMAST (%1) VALUES %2")
            .arg(columns.join(", "), QStringList(rows, one).join(','));
    };
    Transaction tx(con);
    QSqlQuery full = con.prepare(sqlFor(kPerStatement));
    QVariantList values;
    for (qint64 first = 0; first < day.trades; first += kPerStatement) {
        const int rows = int(std::min<qint64>(kPerStatement, day.trades - first));
        values.clear();
        for (qint64 i = first; i < first + rows; ++i) {
            // One generator per trade number, so a trade does not depend on how the rows are
            // batched. Within a trade, an added or moved draw changes the values drawn after it.
            gensupport::SeededRandom rnd(day.seed, quint64(i));
            const Contract& c = contracts[size_t(rnd.below(int(contracts.size())))];
            const bool option = c.type.startsWith(QLatin1String("OPT"));
            // From 90 to 110 % of the contract's price in steps of 5 %: 900, 950, 1000, 1050 or
            // 1100 at a price of 1000.
            const double strike = option ? std::round(c.price * (0.9 + 0.05 * rnd.below(5))) : 0;
            const QString optionType = option ? (rnd.below(2) ? "CE" : "PE") : "FF";
            const int side = rnd.below(2) ? 1 : -1;
            // Sales are negative, which lets buildPositions() net a position with a plain sum.
            const double qty = side * (1 + rnd.below(20)) * (c.exchange == QLatin1String("NCDEX") ? 10 : c.lot);
            const int kind = rnd.below(100);
            // Kinds 0 to 4 become 13; kind 5 becomes BF on NCDEX and 11 elsewhere, like the rest.
            // Trades not marked 11 are dated a day earlier, and buildPositions() still counts
            // them, since it takes every date up to the work date.
            const QString status = kind < 5 ? "13" : (kind < 6 && c.exchange == QLatin1String("NCDEX") ? "BF" : "11");
            const QDate tradeDate = status == QLatin1String("11") ? day.workDate : day.workDate.addDays(-1);
            const double price = (option ? c.price * 0.03 : c.price) * (0.99 + 0.0001 * rnd.below(200));
            values << i + 1 << 1000000000LL + i << c.exchange << clientCode(rnd.below(day.clients)) << tradeDate
                   << status << c.type << c.symbol << c.expiry << strike << optionType << c.name() << qty
                   << std::round(price * 100) / 100 << 1.0;
        }
        if (rows == kPerStatement) {
            Con3::execPrepared(full, values);
        } else {
            QSqlQuery tail = con.prepare(sqlFor(rows));
            Con3::execPrepared(tail, values);
        }
    }
    tx.commit();
}

void buildPositions(Con3& con, const PositionsDay& day)
{
    // Figures rounded to their columns as the position build rounds them,
    // the same on both engines; options are valued at a premium of 3 % of
    // the contract's price.
    const auto money = [&con](const QString& expr) { return con.roundedExpr(expr, 2); };
    // Written over the inner query's names, so it belongs in the outer SELECT: N is the net
    // quantity, M the contract's multiplier, R the closing rate.
    const QString expo = con.decimalProduct({"N", "M", "R"});
    // The inner query makes one row per client and series (%5 to %7), and %1 to %4 derive the
    // figures from it. Outside NCDEX, a net of -30 at lot 10, multiplier 1 and rate 1000 gives
    // EXPO -30000, MKTLOT -3 and ADDMARGIN 300; on NCDEX MKTLOT holds the quantity itself. A net
    // of 0 keeps its row, with ADDMARGIN NULL.
    const QString sql = QStringLiteral(
        "INSERT INTO NETPOS (EXCHANGE, CODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, "
        "NET_QTY, NET_VALUE, CLOSE_RATE, EXPO, MULTIPLIER, LOTSIZE, MKTLOT, ADDMARGIN, BEN_FLAG) "
        "SELECT EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, N, %1, "
        "R, %2, M, LOT, CASE WHEN EXCHANGE = 'NCDEX' THEN N ELSE %3 END, "
        "CASE WHEN N = 0 THEN NULL ELSE %4 END, 'N' FROM ("
        "SELECT t.EXCHANGE, t.CLIENTCODE, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, "
        "COALESCE(t.OPTIONTYPE, 'FF') AS OPTIONTYPE, t.STRIKEPRICE, %5 AS N, "
        "%6 AS V, c.COMULTIPLIER AS M, c.MKTLOT * 1.0 AS LOT, "
        "CASE WHEN t.INSTRUMENT_TYPE LIKE 'OPT%' THEN %7 ELSE c.CONTCLOSPRICE END AS R "
        "FROM COTRNMAST t JOIN COCONTRACTS c ON c.EXCHANGE = t.EXCHANGE AND c.CONTNAME = t.SECURITYNAME "
        "WHERE t.TRADE_DATE <= ? AND t.EXPIRYDATE >= ? "
        "GROUP BY t.EXCHANGE, t.CLIENTCODE, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.OPTIONTYPE, "
        "t.STRIKEPRICE, c.COMULTIPLIER, c.MKTLOT, c.CONTCLOSPRICE) P")
                            .arg(money("V"), money(expo), con.roundedExpr(con.decimalQuotient("N", "LOT"), 0),
                                 money(con.decimalProduct({"ABS(" + expo + ")", "0.01"})),
                                 con.decimalSum({"t.TRN_QTY"}), con.decimalSum({"t.TRN_QTY", "t.TRADEPRICE"}),
                                 money(con.decimalProduct({"c.CONTCLOSPRICE", "0.03"})));
    Transaction tx(con);
    con.exec("DELETE FROM NETPOS");
    // The first date limits the trades, the second drops contracts that expired before the work
    // date; one expiring on that day stays.
    con.exec(sql, {day.workDate, day.workDate});
    tx.commit();
}

} // namespace riskgen
