/*
 * Makes up a broker's day from a seed and loads it into the database, along with margin files and
 * a price workbook that agree with its trades. Lists of contracts and price series are rebuilt
 * identically from the same options, and rows refer to them by index. Random values come from
 * generators keyed by seed, domain and an index or hash, so a trade can be drawn again instead of
 * read back; the margin calculation depends on this. The fill step runs the table inserts in turn.
 * The copy into FOTRNMAST reads COTRNMAST, so it has to follow the trades, while the margin files
 * and workbook are computed from the options alone.
 */
#include "tools/brokerday/brokerday.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/workbook/sheetexport.h"
#include "margin/riskfiles/mg13.h"
#include "tools/gensupport/mg13lines.h"
#include "tools/gensupport/textfile.h"
#include "tools/gensupport/seededrandom.h"
#include "tools/universe/commodities.h"

#include <QDir>
#include <QSqlQuery>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace brokerday {
namespace {

// Consecutive contracts share a symbol in groups of this size, one for each expiry.
constexpr int kExpiries = 5;
// Strikes per option contract. Integer division makes the loop run from -2 to 2, and with a call
// and a put at each strike that gives ten series. An even number would give one strike more than
// it says.
constexpr int kStrikes = 5;

using gensupport::mix;

// A stream of numbers for one thing of the day (a trade, a client, a symbol)
// of one domain.
class Random : public gensupport::SeededRandom {
public:
    // The domain and the mixed index both enter the seed, so client 3 and trade 3 do not start
    // from the same numbers.
    Random(quint64 seed, quint64 domain, quint64 index) : SeededRandom(seed, domain * 0x100000001B3ULL ^ mix(index)) {}
};

// A domain of its own for each kind of data means that an extra draw for clients leaves prices and
// trades as they were. Changing the numbers or their order changes the day that a seed produces.
enum Domain : quint64 { SymbolDomain = 1, ClientDomain, BookDomain, TradeDomain, MarginDomain, DepositDomain, PriceDomain };

// The option rows are part of rows, not in addition to it.
struct ExchangeShape {
    const char* exchange;
    int rows;
    int optionRows;
};

// Splits the contracts into a half, three tenths and the remainder, so the parts add up to the
// total despite truncation: 33 gives 16, 9 and 8. A fifth of the MCX and NCDEX rows are options;
// TAVRO has none.
std::array<ExchangeShape, 3> shapes(const BrokerDay& day)
{
    const int mcx = day.contracts / 2;
    const int ncdex = day.contracts * 3 / 10;
    const int tavro = day.contracts - mcx - ncdex;
    // The platform trades the NCDEX commodities under their own names.
    return {{{"MCX", mcx, mcx / 5}, {"NCDEX", ncdex, ncdex / 5}, {"TAVRO", tavro, 0}}};
}

// A price of the symbol's commodity, some way off its level for the
// numbered symbols made from it.
double symbolPrice(const BrokerDay& day, const QString& exchange, const QString& symbol, int index)
{
    // Seeded by exchange and symbol rather than by contract, so every expiry of a symbol starts
    // from one price. The factor lies between 0.9 and 1.1: a level of 6000 and a draw of 0.25 give
    // 6000 * 0.95 = 5700.
    Random r(day.seed, SymbolDomain, gensupport::stableHash(exchange + symbol, 7));
    const double level = universe::commodityOf(exchange, index).price;
    return std::round(level * (0.9 + r.unit() * 0.2) * 100.0) / 100.0;
}

double round2(double x)
{
    return std::round(x * 100.0) / 100.0;
}

// Strikes a few steps either side of the future's price.
double strikeStep(double price)
{
    // Two percent of the price, rounded to one leading digit: 6000 gives 120, magnitude 100 and a
    // step of 100; 280 gives 5.6 and a step of 6. The price must be above 0, because its logarithm
    // is taken.
    const double raw = price * 0.02;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // The step is at least 1: a price of 30 gives 0.6, which is raised to 1.
    return std::max(1.0, std::round(raw / magnitude) * magnitude);
}

// Writes `rows` rows of `columns` in one transaction, by the engine's fast
// path for many rows.
void insertRows(Con3& con, const QString& table, const QStringList& columns, qint64 rows,
                const std::function<void(qint64 row, QVariantList& values)>& valuesOf)
{
    // With nothing to write, no transaction is opened.
    if (rows <= 0)
        return;
    Transaction tx(con);
    const std::unique_ptr<BulkInserter> out = con.bulkInsert(table, columns);
    QVariantList values;
    values.reserve(columns.size());
    for (qint64 r = 0; r < rows; ++r) {
        // One list serves all rows. The callback only appends, so it must be emptied here, and the
        // callback has to add one value per column in the order of the columns.
        values.clear();
        valuesOf(r, values);
        out->addRow(values);
    }
    // The bulk insert is completed before the commit, so that its rows belong to the transaction.
    out->finish();
    tx.commit();
}

} // namespace

// FUTCOM, GOLD and 5 February 2027 give FUTCOMGOLD05FEB2027. Strike and option side are left out,
// so all series of an option contract share a name and are told apart by their own columns.
QString Contract::name() const
{
    return instrumentType + symbol + dates::format(expiry, QStringLiteral("DDMONYYYY")).toUpper();
}

// Takes an index from 0 and gives a code from 1: 0 becomes C00001 and 41 becomes C00042. Clients,
// deposits, trades and margin files all use it, which is what ties their rows together.
QString clientCode(int client)
{
    return QStringLiteral("C%1").arg(client + 1, 5, 10, QLatin1Char('0'));
}

// A contract's place in this list is its identity for Series and for the margin calculation, so
// the order matters: by exchange, futures before options.
QVector<Contract> contracts(const BrokerDay& day)
{
    QVector<Contract> out;
    out.reserve(day.contracts);
    for (const ExchangeShape& s : shapes(day)) {
        const int futures = s.rows - s.optionRows;
        // Futures and options both count from 0, so the options fall on symbols and expiries that
        // the futures have too.
        auto add = [&](const char* instrument, int i) {
            Contract c;
            c.exchange = QLatin1String(s.exchange);
            c.instrumentType = QLatin1String(instrument);
            // Row 7 gets symbol 7 / 5 = 1 and, further down, expiry 7 % 5 = 2.
            c.symbolIndex = i / kExpiries;
            c.symbol = universe::symbolName(c.exchange, c.symbolIndex);
            const universe::Commodity& commodity = universe::commodityOf(c.exchange, c.symbolIndex);
            c.expiry = universe::expiryAfter(commodity, day.tradeDate, i % kExpiries);
            // MCX counts lots (a lot's size in the multiplier), NCDEX its price
            // units, the platform lots of one price unit.
            const double units = commodity.unitsPerLot;
            // Quantity times multiplier comes to price units everywhere. Two lots of 100 units are
            // 2 with a multiplier of 100 on MCX, and 200 with a multiplier of 1 on NCDEX.
            c.marketLot = c.exchange == QLatin1String("NCDEX") ? units : 1;
            c.multiplier = c.exchange == QLatin1String("MCX") ? units : 1;
            out.push_back(c);
        };
        for (int i = 0; i < futures; ++i)
            add("FUTCOM", i);
        for (int i = 0; i < s.optionRows; ++i)
            add("OPTFUT", i);
    }
    return out;
}

// Gives one series for each future and ten for each option contract. Trades and prices point to a
// series by its index here.
QVector<Series> series(const BrokerDay& day)
{
    const QVector<Contract> all = contracts(day);
    QVector<Series> out;
    for (int i = 0; i < all.size(); ++i) {
        const Contract& c = all[i];
        // Whole months from the trade date to the expiry, across a change of year: December 2026
        // to February 2027 is 2 - 12 + 12 = 2.
        const int month = int(c.expiry.month() - day.tradeDate.month() + 12 * (c.expiry.year() - day.tradeDate.year()));
        // Each month adds half a percent: 5700 two months out becomes 5700 * 1.01 = 5757.
        const double future = round2(symbolPrice(day, c.exchange, c.symbol, c.symbolIndex) * (1.0 + 0.005 * month));
        // One move between 0.99 and 1.01 per contract, so all strikes of an option contract had
        // their previous price off by the same factor.
        Random r(day.seed, PriceDomain, quint64(i));
        const double previousMove = 1.0 + (r.unit() - 0.5) * 0.02;
        if (c.instrumentType.startsWith(QLatin1String("FUT"))) {
            out.push_back({i, 0, QStringLiteral("FF"), future, round2(future * previousMove)});
            continue;
        }
        const double step = strikeStep(future);
        // The strike nearest the future: 5757 with a step of 100 rounds to 5800, and the strikes
        // run from 5600 to 6000.
        const double atm = std::round(future / step) * step;
        for (int k = -kStrikes / 2; k <= kStrikes / 2; ++k) {
            const double strike = atm + k * step;
            for (const char* side : {"CE", "PE"}) {
                const double intrinsic = QLatin1String(side) == QLatin1String("CE") ? std::max(0.0, future - strike)
                                                                                   : std::max(0.0, strike - future);
                // Intrinsic value plus a part that grows with time, which keeps options out of the
                // money above 0. The call at 5600 is worth 157 + 57.57 * 2 = 272.14, the put at
                // 5600 just 115.14.
                const double premium = round2(intrinsic + future * 0.01 * (1.0 + 0.5 * month));
                out.push_back({i, strike, QLatin1String(side), premium, round2(premium * previousMove)});
            }
        }
    }
    // Counted over the finished list, across all exchanges. An unpricedEvery of 10 leaves series
    // 9, 19 and so on without a price today; 0 or less prices them all.
    for (int i = 0; i < out.size(); ++i)
        out[i].pricedToday = day.unpricedEvery <= 0 || i % day.unpricedEvery != day.unpricedEvery - 1;
    return out;
}

// Each row is drawn from the client's own index, so asking for more clients leaves the earlier
// ones unchanged.
qint64 insertClients(Con3& con, const BrokerDay& day)
{
    insertRows(con, QStringLiteral("PARTYMST"),
               {"PAR_CODE", "PAR_NAME", "BRANCHIND", "GROUPCLIENT", "GROUPCODE", "GROUPLEVEL1", "STATUS", "TRX_PER",
                "LIMIT_PER", "EXPOMGN_PER"},
               day.clients, [&](qint64 i, QVariantList& v) {
                   // Three draws in column order: a branch from 1 to 12, a TRX_PER for about one
                   // client in four with NULL for the others, and a LIMIT_PER of 60 to 100 in
                   // tens. Moving these columns would change the values. Groups hold 50 clients,
                   // so C00051 starts G2.
                   Random r(day.seed, ClientDomain, quint64(i));
                   // An inactiveEvery of 20 closes C00020, C00040 and so on; 0 or less closes
                   // none.
                   const bool closed = day.inactiveEvery > 0 && i % day.inactiveEvery == day.inactiveEvery - 1;
                   v << clientCode(int(i)) << QStringLiteral("Client %1").arg(i + 1)
                     << QStringLiteral("BR%1").arg(r.below(12) + 1) << QStringLiteral("G%1").arg(i / 50 + 1)
                     << QStringLiteral("Sundry Debtors/Creditors") << QStringLiteral("Sundry Debtors/Creditors")
                     << (closed ? QVariant(QStringLiteral("CLOSED")) : QVariant(QStringLiteral("ACTIVE")))
                     << (r.below(4) == 0 ? QVariant(0.002) : QVariant()) << QVariant(60 + r.below(5) * 10)
                     << QVariant(3);
               });
    return day.clients;
}

// One row per contract, options included: their strikes and sides are not spread out here but
// appear with the prices and trades.
qint64 insertContracts(Con3& con, const BrokerDay& day)
{
    const QVector<Contract> all = contracts(day);
    insertRows(con, QStringLiteral("COCONTRACTS"),
               {"CONTNAME", "EXCHANGE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "OPTIONTYPE", "MKTLOT", "DELVLOT",
                "COMULTIPLIER", "MULTINUM", "MULTIDENO", "MKTTYPE"},
               all.size(), [&](qint64 i, QVariantList& v) {
                   const Contract& c = all[int(i)];
                   v << c.name() << c.exchange << c.instrumentType << c.symbol << c.expiry << QStringLiteral("FF")
                     << c.marketLot << c.marketLot << c.multiplier << c.multiplier << 1 << QStringLiteral("F");
               });
    return all.size();
}

qint64 insertPrices(Con3& con, const BrokerDay& day)
{
    const QVector<Contract> all = contracts(day);
    const QVector<Series> priced = series(day);
    // Yesterday's price of every series, today's of those priced today.
    QVector<std::pair<int, bool>> rows; // series, today
    // Ten series with one unpriced today give 19 rows. The list is made first because the insert
    // needs the number of rows in advance.
    for (int i = 0; i < priced.size(); ++i) {
        rows.push_back({i, false});
        if (priced[i].pricedToday)
            rows.push_back({i, true});
    }
    // The calendar day before, without regard to weekends. The trades and older margin rows use
    // the same rule, and these dates have to agree.
    const QDate yesterday = day.tradeDate.addDays(-1);
    insertRows(con, QStringLiteral("CODAILYPRICE"),
               {"WDATE", "EXCHANGE", "CONTNAME", "STRIKEPRICE", "OPTIONTYPE", "CLOSPRICE", "EXPIRYDATE"}, rows.size(),
               [&](qint64 i, QVariantList& v) {
                   const auto [index, today] = rows[int(i)];
                   const Series& s = priced[index];
                   const Contract& c = all[s.contract];
                   v << (today ? day.tradeDate : yesterday) << c.exchange << c.name() << s.strike << s.optionType
                     << (today ? s.price : s.previousPrice) << c.expiry;
               });
    return rows.size();
}

qint64 insertDailyMargins(Con3& con, const BrokerDay& day)
{
    // One row per exchange, symbol and expiry of the day; every fourth also
    // has an older row with other rates.
    struct Row {
        int contract;
        bool older;
    };
    const QVector<Contract> all = contracts(day);
    QVector<Row> rows;
    for (int i = 0; i < all.size(); ++i) {
        // An option's symbol and expiry already occur among the futures, so a row for it would
        // repeat the same key.
        if (!all[i].instrumentType.startsWith(QLatin1String("FUT")))
            continue;
        rows.push_back({i, false});
        // The index runs over all contracts, not over futures alone.
        if (i % 4 == 0)
            rows.push_back({i, true});
    }
    insertRows(con, QStringLiteral("DLYMGN"),
               {"EXCHANGE", "SYMBOL", "EXPIRYDATE", "MDATE", "INSTRUMENT_TYPE", "INITMARGIN", "EXPMARGIN", "PREEXP",
                "ADDMARGL", "ADDMARGS", "CASHMGNLNG", "CASHMGNSHORT", "DLYMARGIN", "TENMGN", "ELM_LONG", "ELM_SHORT",
                "TOTMARGIN"},
               rows.size(), [&](qint64 i, QVariantList& v) {
                   const Row& row = rows[int(i)];
                   const Contract& c = all[row.contract];
                   // Seeded by row and not by contract, which is what gives the older row of a
                   // contract its own rates.
                   Random r(day.seed, MarginDomain, quint64(i));
                   // The initial margin is 4 to 10 and the additional margin 0 to 3, so TOTMARGIN,
                   // their sum, lies between 4 and 13. The short side's additional margin is equal
                   // to the long side's or 1 higher.
                   const double init = 4 + r.below(7);
                   const double add = r.below(4);
                   const bool nearExpiry = c.expiry.month() == day.tradeDate.month();
                   v << c.exchange << c.symbol << c.expiry << (row.older ? day.tradeDate.addDays(-1) : day.tradeDate)
                     << QStringLiteral("FUTCOM") << init << QVariant(2 + r.below(2)) << QVariant(nearExpiry ? 2 : 0)
                     << add << add + r.below(2) << QVariant(r.below(2)) << QVariant(r.below(2))
                     << (nearExpiry ? QVariant(5) : QVariant()) << QVariant() << QVariant(1) << QVariant(1)
                     << init + add;
               });
    return rows.size();
}

qint64 insertDeposits(Con3& con, const BrokerDay& day)
{
    // MCX and NCDEX deposits for every client; some also have platform and
    // capital-market deposits.
    struct Row {
        int client;
        const char* exchange;
    };
    QVector<Row> rows;
    for (int c = 0; c < day.clients; ++c) {
        rows.push_back({c, "MCX"});
        rows.push_back({c, "NCDEX"});
        // Clients 0, 5 and 10 get a TAVRO row and clients 0, 7 and 14 an NSE row; client 0 and
        // client 35 have both.
        if (c % 5 == 0)
            rows.push_back({c, "TAVRO"});
        if (c % 7 == 0)
            rows.push_back({c, "NSE"});
    }
    insertRows(con, QStringLiteral("PARTYTRN"),
               {"PARTY_CD", "EXCHANGE", "WDATE", "VALUE_DATE", "CREDIT", "DEBIT", "TRN_TYPE"}, rows.size(),
               [&](qint64 i, QVariantList& v) {
                   const Row& row = rows[int(i)];
                   Random r(day.seed, DepositDomain, quint64(i));
                   // Amounts run from 50000 to 2049000 in steps of 1000.
                   const double amount = double(50000 + r.below(2000) * 1000);
                   // About one row in twenty is a debit of a tenth of the amount: 500000 drawn
                   // becomes a debit of 50000. Exactly one of CREDIT and DEBIT is filled and the
                   // other is NULL.
                   const bool debit = r.below(20) == 0;
                   v << clientCode(row.client) << QLatin1String(row.exchange) << day.tradeDate << day.tradeDate
                     << (debit ? QVariant() : QVariant(amount)) << (debit ? QVariant(amount / 10) : QVariant())
                     << QStringLiteral("O");
               });
    return rows.size();
}

namespace {

// One trade of the day drawn from its own numbers: who, which series, how
// many units at what price. The same index gives the same trade every time,
// so the day's margins can be worked out from the trades without reading
// them back.
struct DrawnTrade {
    int client = 0;
    int series = 0;          // index into series()
    bool opening = false;    // an opening position ('13') of the day before
    bool buy = false;
    double units = 0;        // signed, buy positive
    double price = 0;
};

class TradeDraw {
public:
    // The two lists are built once here, as building them again for each trade would be far too
    // slow. The series are then sorted by kind into lists of indexes.
    explicit TradeDraw(const BrokerDay& day)
        : m_day(day)
        , m_contracts(brokerday::contracts(day))
        , m_series(brokerday::series(day))
    {
        // Most of a commodity desk's trades are in futures.
        for (int i = 0; i < m_series.size(); ++i)
            (m_series[i].optionType == QLatin1String("FF") ? m_futures : m_options).push_back(i);
    }

    const QVector<Contract>& contracts() const { return m_contracts; }
    const QVector<Series>& series() const { return m_series; }

    DrawnTrade trade(qint64 i) const
    {
        Random r(m_day.seed, TradeDomain, quint64(i));
        DrawnTrade t;
        // There must be at least one client to choose from.
        t.client = r.below(m_day.clients);
        // Each client keeps to a few series of its own.
        Random book(m_day.seed, BookDomain, quint64(t.client) * 1000 + quint64(r.below(m_day.seriesPerClient)));
        // The second generator is seeded by client and slot, so a slot leads to the same series
        // each time. With a seriesPerClient of 4 a client holds at most four series, fewer if two
        // slots meet. The factor of 1000 keeps clients apart up to 1000 slots. Four slots in five
        // lead to futures, and if one kind is empty the other is used.
        const QVector<int>& kind =
            m_options.isEmpty() || (!m_futures.isEmpty() && book.below(5) != 0) ? m_futures : m_options;
        t.series = kind[book.below(kind.size())];
        const Series& s = m_series[t.series];
        const Contract& c = m_contracts[s.contract];
        // An openingEvery of 10 makes trades 9, 19 and so on opening positions; 0 or less makes
        // none.
        t.opening = m_day.openingEvery > 0 && i % m_day.openingEvery == m_day.openingEvery - 1;
        t.buy = r.below(2) == 0;
        // One to twenty lots in the exchange's own counting: with 10 units per lot, NCDEX gets 10
        // to 200 and MCX 1 to 20.
        const double units = double(1 + r.below(20)) * c.marketLot;
        t.units = t.buy ? units : -units;
        // Within one percent of the close, the previous day's for an opening position. A draw of
        // 1500 gives 0.99 + 0.015 = 1.005, and 5700 becomes 5728.5.
        t.price = round2((t.opening ? s.previousPrice : s.price) * (0.99 + double(r.below(2001)) / 100000.0));
        return t;
    }

private:
    // Held by reference, so the day must outlive this object.
    const BrokerDay& m_day;
    QVector<Contract> m_contracts;
    QVector<Series> m_series;
    QVector<int> m_futures;
    QVector<int> m_options;
};

} // namespace

// Needs clients and at least one series as soon as there are trades. The client rows themselves
// are not read, since codes are made from the index.
qint64 insertTrades(Con3& con, const BrokerDay& day)
{
    const TradeDraw draw(day);
    const QDate yesterday = day.tradeDate.addDays(-1);
    const QStringList columns{"TRN_SLNO", "EXCHANGE", "TRADENO", "ORDERNO", "TRADE_DATE", "TRADE_TIME", "TRADESTATUS",
                              "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "STRIKEPRICE", "OPTIONTYPE", "SECURITYNAME",
                              "USERID", "ORGCLIENTID", "CLIENTCODE", "BUYSELLIND", "TRN_QTY", "TRADEPRICE", "NETPRICE",
                              "MULTIPLIER", "BOOKTYPE", "BOOKTYPENAME", "MKT_TYPE", "OPENCLOSFLAG"};
    // Numbered as they go in, as the capture numbers them: numbering the
    // stored rows by an UPDATE would leave every trade in the table twice,
    // its first version dead.
    const std::vector<qint64> serials = con.takeSerials(day.trades);

    auto valuesOf = [&](qint64 i, QVariantList& v) {
        const DrawnTrade t = draw.trade(i);
        const Series& s = draw.series()[t.series];
        const Contract& c = draw.contracts()[s.contract];
        // Spreads the trades evenly over the 14 hours from 09:00, in rising order: trade 25000 of
        // 100000 comes 12600 seconds after the start, at 12:30:00. The last one stays below 23:00.
        const int seconds = 9 * 3600 + int(i * 50400 / std::max<qint64>(1, day.trades));
        // Trade numbers are unique, while two neighbouring trades share an order number: trades 0
        // and 1 have the first, 2 and 3 the next.
        v << serials[size_t(i)] << c.exchange << 1000000000LL + i << 170000000000LL + i / 2
          << (t.opening ? yesterday : day.tradeDate)
          << QStringLiteral("%1:%2:%3")
                 .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                 .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(seconds % 60, 2, 10, QLatin1Char('0'))
          << QLatin1String(t.opening ? "13" : "11") << c.instrumentType << c.symbol << c.expiry << s.strike
          << s.optionType << c.name() << QStringLiteral("U%1").arg(t.client % 100) << clientCode(t.client)
          << clientCode(t.client) << QLatin1String(t.buy ? "1" : "2") << t.units << t.price << t.price
          << c.multiplier << QStringLiteral("RL") << QStringLiteral("RL") << QStringLiteral("01")
          << QStringLiteral("OPEN");
    };
    insertRows(con, QStringLiteral("COTRNMAST"), columns, day.trades, valuesOf);
    return day.trades;
}

namespace {

// Used in the MCX header and in each MCX line, so the two agree.
const QString kMcxMember = QStringLiteral("55120");

// The series' close of the day; the day before's where the day has none, as
// the refresh fills the gap.
double closeOf(const Series& s)
{
    return s.pricedToday ? s.price : s.previousPrice;
}

} // namespace

// Only builds the names and creates nothing. For 17 December 2026 the first is
// mcx_mg13_17122026.csv.
ReportFiles reportFiles(const BrokerDay& day, const QString& folder)
{
    const QDir dir(folder);
    const QString d = day.tradeDate.toString(QStringLiteral("ddMMyyyy"));
    return {dir.filePath(QStringLiteral("mcx_mg13_%1.csv").arg(d)),
            dir.filePath(QStringLiteral("ncdex_mg13_%1.csv").arg(d)),
            dir.filePath(QStringLiteral("mtm_prices_%1.xlsx").arg(d))};
}

// Draws the day's trades again, nets them per client and series, and works out margins from what
// is left. MCX clients come first, then NCDEX; TAVRO has no margins here.
std::vector<ClientMargin> clientMargins(const BrokerDay& day)
{
    const TradeDraw draw(day);
    struct Holding {
        double units = 0;
        double cost = 0; // units x price
    };
    // Each client keeps to a few series: a map per client stays small.
    std::vector<std::map<int, Holding>> books(size_t(std::max(0, day.clients)));
    for (qint64 i = 0; i < day.trades; ++i) {
        const DrawnTrade t = draw.trade(i);
        // The first trade in a series creates an empty holding. Buying 3 at 100 and selling 1 at
        // 110 leaves 2 units and a cost of 190; at a close of 105 the result is 210 - 190 = 20.
        Holding& h = books[size_t(t.client)][t.series];
        h.units += t.units;
        h.cost += t.units * t.price;
    }
    std::vector<ClientMargin> out;
    for (const char* exchange : {"MCX", "NCDEX"}) {
        for (int client = 0; client < day.clients; ++client) {
            ClientMargin m;
            m.client = client;
            m.exchange = QLatin1String(exchange);
            bool open = false;
            for (const auto& [index, h] : books[size_t(client)]) {
                const Series& s = draw.series()[index];
                const Contract& c = draw.contracts()[s.contract];
                if (c.exchange != m.exchange)
                    continue;
                // Added before flat positions are skipped, so closed trades keep their result: 2
                // bought at 100 and sold at 103 leave a cost of -6 and give 6.
                m.mtm += (h.units * closeOf(s) - h.cost) * c.multiplier;
                // Flat positions and bought options carry no margin; futures on either side and
                // sold options do.
                if (h.units == 0 || (s.optionType != QLatin1String("FF") && h.units > 0))
                    continue;
                // Futures on their value, short options on their strike's.
                const universe::Commodity& k = universe::commodityOf(c.exchange, c.symbolIndex);
                // Futures have a strike of 0 and so take the close. Three short lots at strike
                // 5800 with a multiplier of 100 are worth 1740000, and a scan rate of 5 percent
                // charges 87000.
                const double value = std::fabs(h.units) * c.multiplier * (s.strike > 0 ? s.strike : closeOf(s));
                m.span += value * k.scanPercent / 100;
                m.exposure += value * k.exposurePercent / 100;
                open = true;
            }
            // A client with nothing to margin on this exchange gets no entry, even if closed
            // trades left an MTM.
            if (!open)
                continue;
            // Rounded after the sum, so rounding errors of single positions do not add up.
            m.span = round2(m.span);
            m.exposure = round2(m.exposure);
            m.mtm = round2(m.mtm);
            out.push_back(m);
        }
    }
    return out;
}

// Copies the MCX and NCDEX trades already stored, so it has to run after insertTrades(); before
// that it copies nothing. The multiplier goes into the quantity, opening status 13 becomes BF, and
// all copies carry the trade date, the openings of the day before included.
qint64 insertOlderTrades(Con3& con, const BrokerDay& day)
{
    // The text that stands for a date value in this engine's SQL. It appears three times in the
    // statement, so three dates are bound, in this order: the stored date, then the two days
    // searched for.
    const QString date = con.dateParameter();
    Transaction tx(con);
    QSqlQuery q = con.exec(
        QStringLiteral("INSERT INTO FOTRNMAST (CLIENTCODE, USERID, SYMBOL, EXPIRYDATE, SECURITYNAME, TRN_QTY, "
                       "TRADEPRICE, TRADE_DATE, TRADESTATUS) "
                       "SELECT CLIENTCODE, USERID, SYMBOL, EXPIRYDATE, SECURITYNAME, %1, TRADEPRICE, %2, "
                       "CASE WHEN TRADESTATUS = '13' THEN 'BF' ELSE TRADESTATUS END FROM COTRNMAST "
                       "WHERE EXCHANGE IN ('MCX', 'NCDEX') AND TRADE_DATE IN (%2, %2)")
            .arg(con.roundedExpr(QStringLiteral("TRN_QTY * MULTIPLIER"), 4), date),
        {day.tradeDate, day.tradeDate, day.tradeDate.addDays(-1)});
    // Read before finish(), while the statement still holds its result.
    const qint64 rows = q.numRowsAffected();
    q.finish();
    con.noteRowsAdded(QStringLiteral("FOTRNMAST"), rows);
    tx.commit();
    return rows;
}

// Writes both margin files and sends them through the regular import, so the stored rows take the
// same way as an exchange's files.
qint64 importClientMargins(Con3& con, const BrokerDay& day, const QString& folder)
{
    const ReportFiles files = reportFiles(day, folder);
    {
        // The surrounding block ends both file objects before the import below opens the same
        // paths.
        gensupport::TextFile mcx(files.mcxMarginFile);
        gensupport::TextFile ncdex(files.ncdexMarginFile);
        mcx.line(gensupport::mcxMg13Header(day.tradeDate, kMcxMember));
        for (const ClientMargin& m : clientMargins(day)) {
            // The margins hold just two exchanges, so anything else is NCDEX. Its lines carry the
            // MTM too, the MCX lines do not, and only the MCX file starts with a header.
            if (m.exchange == QLatin1String("MCX"))
                mcx.line(gensupport::mcxMg13Line(day.tradeDate, kMcxMember, clientCode(m.client), m.span, m.exposure));
            else
                ncdex.line(gensupport::ncdexMg13Line(day.tradeDate, clientCode(m.client), m.span, m.exposure, m.mtm));
        }
    }
    qint64 stored = 0;
    const QString workDate = dates::toDmy(day.tradeDate);
    for (const auto& [layout, path] : {std::pair{riskfiles::Mg13Layout::McxNew, files.mcxMarginFile},
                                       std::pair{riskfiles::Mg13Layout::Ncdex, files.ncdexMarginFile}}) {
        const riskfiles::Mg13Result r = riskfiles::importMg13(con, layout, path, workDate);
        // A refused file ends the run with an error that names it, so no partial count is
        // returned.
        if (r.refusal)
            throw DbError(QStringLiteral("%1: %2").arg(path, r.refusal->text));
        stored += r.stored;
    }
    return stored;
}

void writePriceWorkbook(const BrokerDay& day, const QString& path)
{
    const QVector<Contract> all = contracts(day);
    QList<QVariantList> rows;
    for (const Series& s : series(day)) {
        const Contract& c = all[s.contract];
        // Leaves out options and TAVRO, so the sheet holds MCX and NCDEX futures.
        if (s.optionType != QLatin1String("FF") || c.exchange == QLatin1String("TAVRO"))
            continue;
        // The name as a market watch shows it; the import takes the blanks out.
        const QString name = QStringLiteral("%1 %2 %3").arg(
            c.instrumentType, c.symbol, dates::format(c.expiry, QStringLiteral("DDMONYYYY")).toUpper());
        const double close = closeOf(s);
        // Numbered by rows written, so skipped series leave no gap. The day opens at the previous
        // close, and high and low are the two closes in order: 100 then 98 gives high 100, low 98
        // and change -2. A series unpriced today shows a change of 0.
        rows.append({double(rows.size() + 1), name, c.exchange, c.symbol, c.expiry, s.previousPrice,
                     s.previousPrice, std::max(close, s.previousPrice), std::min(close, s.previousPrice), close,
                     round2(close - s.previousPrice), close});
    }
    workbook::exportSheet(path, QStringLiteral("MTM"),
                          {"Sr No", "Contract", "Exchange", "Symbol", "Expiry", "Prev Close", "Open", "High", "Low",
                           "Last", "Change", "Close"},
                          rows);
}

// Each step commits on its own, so a failure midway leaves the earlier tables filled. The older
// trades, the margin files and the workbook are separate calls.
Counts fill(Con3& con, const BrokerDay& day)
{
    Counts n;
    n.clients = insertClients(con, day);
    n.contracts = insertContracts(con, day);
    n.prices = insertPrices(con, day);
    n.dailyMargins = insertDailyMargins(con, day);
    n.ledgerRows = insertDeposits(con, day);
    n.trades = insertTrades(con, day);
    return n;
}

} // namespace brokerday
