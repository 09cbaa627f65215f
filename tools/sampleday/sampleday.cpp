/*
 * Works out a whole trading day in memory from a date, a number of clients and a seed. The
 * constructor runs its steps in a fixed order: contracts and prices, clients with a target use of
 * their limit, positions and the trades leading to them, margins and MTM from those trades, and
 * deposits solved backwards from the margins. The steps share the member vectors and point at
 * contracts and clients by index, so neither vector may be reordered once filled. Random draws are
 * keyed by seed, purpose and item, so a further draw for one client does not shift those of the
 * next.
 */
#include "tools/sampleday/sampleday.h"

#include "foundation/dates.h"
#include "tools/gensupport/seededrandom.h"
#include "tools/spangen/spanfile.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sampleday {
namespace {

// Separates the random streams: without it, client 3's limit and client 3's positions would start
// from the same seed and index. Changing a number changes the generated day for every seed.
enum Domain : quint64 { PriceDomain = 11, ClientDomain, BookDomain, TradeDomain, DepositDomain };

class Random : public gensupport::SeededRandom {
public:
    // The product wraps around in unsigned arithmetic, which is harmless here as it only has to
    // tell streams apart.
    Random(quint64 seed, quint64 domain, quint64 index)
        : SeededRandom(seed, domain * 0x100000001B3ULL ^ gensupport::mix(index))
    {
    }
    double between(double low, double high) { return low + (high - low) * unit(); }
};

double paise(double v)
{
    // Adding 0.0 turns a negative zero into a plain one: -0.001 rounds to -0.0, which could
    // otherwise be printed with a minus sign.
    return std::round(v * 100) / 100 + 0.0;
}

double onTick(double price, double tick)
{
    // The tick must not be zero. With a tick of 0.05, 101.237 is 2024.74 ticks, rounds to 2025 and
    // gives 101.25; the outer rounding removes the binary residue of the multiplication.
    return paise(std::round(price / tick) * tick);
}

// Rounding to whole numbers as the margin pass does (halves to even).
double halfEven(double v)
{
    // nearbyint follows the current rounding mode, by default to nearest with halves to even: 2.5
    // gives 2 and 3.5 gives 4, where std::round would give 3 and 4.
    return std::nearbyint(v);
}

const char* const kFirstNames[] = {"Ramesh", "Suresh", "Anita", "Vikram", "Priya", "Mahesh", "Kavita", "Rajesh",
                                   "Sunil", "Neha", "Dinesh", "Pooja", "Arvind", "Meena", "Harish", "Rekha",
                                   "Manoj", "Sanjay", "Deepa", "Gopal"};
const char* const kSurnames[] = {"Agarwal", "Shah", "Patel", "Mehta", "Jain", "Gupta", "Desai", "Kothari",
                                 "Bansal", "Modi", "Goyal", "Joshi", "Trivedi", "Choksi", "Parekh", "Singhal",
                                 "Maheshwari", "Vora", "Thakkar", "Rathi"};
const char* const kFirms[] = {"Shree Balaji Traders", "Om Sai Commodities", "Laxmi Agro Exports",
                              "Ganesh Metal Works", "Kisan Oil Mills", "Navkar Bullion"};
const char* const kBranches[] = {"MUMBAI", "AHMEDABAD", "RAJKOT", "INDORE", "JAIPUR"};

// The sessions of the day, in seconds after midnight.
std::pair<int, int> sessionOf(int exchange)
{
    if (exchange == Mcx)
        return {9 * 3600, 23 * 3600 + 30 * 60};
    return {10 * 3600, 17 * 3600};
}

} // namespace

QString exchangeCode(int exchange)
{
    // The order has to follow the exchange numbers, which are used as the index without a range
    // check.
    static const QString codes[] = {QStringLiteral("MCX"), QStringLiteral("NCDEX"), QStringLiteral("TAVRO")};
    return codes[exchange];
}

QString Contract::name() const
{
    // The exchange is not part of the name, so an NCDEX contract and its platform copy share one.
    // dailyRates hashes this text, so another format would also change the rates drawn.
    return QStringLiteral("FUTCOM") + symbol() + dates::format(expiry, QStringLiteral("DDMONYYYY")).toUpper();
}

SampleDay::SampleDay(const DayOptions& options)
    : m_options(options)
{
    // Used when the caller gave no previous day. Only Sunday is stepped over: a Monday gets
    // Saturday, and holidays are not considered.
    if (!m_options.previousDay.isValid()) {
        m_options.previousDay = m_options.tradeDate.addDays(-1);
        if (m_options.previousDay.dayOfWeek() == 7)
            m_options.previousDay = m_options.previousDay.addDays(-1);
    }
    // Each step reads what the ones before it stored: books need contracts and clients, figures
    // need the trades, and deposits need the figures.
    makeContracts();
    makeClients();
    makeBooks();
    workOutFigures();
    setDeposits();
}

std::vector<int> SampleDay::contractsOf(int exchange) const
{
    // Gives indexes into m_contracts in ascending order, so the blocks of three expiries per
    // commodity stay together; bookOf relies on that.
    std::vector<int> out;
    for (size_t i = 0; i < m_contracts.size(); ++i)
        if (m_contracts[i].exchange == exchange)
            out.push_back(int(i));
    return out;
}

DailyRates SampleDay::dailyRates(const Contract& c) const
{
    // The generator is seeded afresh from the contract on each call, so repeated calls give the
    // same rates. Adding the exchange keeps contracts of equal name on two exchanges apart.
    Random r(m_options.seed, PriceDomain, gensupport::stableHash(c.name(), quint64(c.exchange) + 7));
    DailyRates d;
    // The exchanges add 0, 1 or 2 % on some contracts; the platform's file
    // carries its own initial margin alone.
    if (c.exchange == Tavro) {
        d.initial = 2;
        return d;
    }
    // One draw of 0, 1 or 2 serves both sides, so long and short positions carry the same
    // addition.
    d.addLong = double(r.below(3));
    d.addShort = d.addLong;
    return d;
}

void SampleDay::makeContracts()
{
    const QDate day = m_options.tradeDate;
    for (int e : {Mcx, Ncdex}) {
        const std::vector<universe::Commodity>& list = universe::commodities(exchangeCode(e));
        for (const universe::Commodity& commodity : list) {
            // One stream per commodity, drawn before the month loop, so its three expiries share a
            // price level and move the same way by the same percentage.
            Random r(m_options.seed, PriceDomain, gensupport::stableHash(commodity.exchange + commodity.symbol));
            const double level = commodity.price * r.between(0.98, 1.02);
            // Every commodity moves by more than half a percent, up or down.
            const double move = (r.below(2) == 0 ? 1 : -1) * r.between(0.006, 0.022);
            for (int month = 0; month < 3; ++month) {
                Contract c;
                c.exchange = e;
                // This points into the list that universe::commodities returns by reference, so
                // that list must outlive the contracts.
                c.commodity = &commodity;
                c.month = month;
                c.expiry = universe::expiryAfter(commodity, day, month);
                // MCX counts lots, a lot's size in the multiplier; NCDEX counts price units.
                c.marketLot = e == Mcx ? 1 : commodity.unitsPerLot;
                c.multiplier = e == Mcx ? commodity.unitsPerLot : 1;
                // Each later month is 0.4 % of the level dearer: 1000 gives 1000, 1004 and 1008 on
                // a tick of 1. The day's close starts from the rounded previous close, so both lie
                // on the tick.
                c.previousClose = onTick(level * (1 + 0.004 * month), commodity.tick);
                c.close = onTick(c.previousClose * (1 + move), commodity.tick);
                // The scan range is in price terms: a close of 1000 with 5 percent gives 50.
                c.scanRange = paise(c.close * commodity.scanPercent / 100);
                // The vector's size before the insertion is the contract's own index, which makes
                // the tokens rise by one within an exchange.
                c.token = (e == Mcx ? 234000 : 41000) + qint64(m_contracts.size());
                m_contracts.push_back(c);
            }
        }
    }
    // The platform trades the NCDEX contracts at NCDEX's prices, one price unit a lot.
    for (const int i : contractsOf(Ncdex)) {
        // A copy, not a reference, because push_back may move the vector's elements. The loop
        // itself walks a separate list of indexes, so the growth does not disturb it.
        Contract c = m_contracts[size_t(i)];
        c.exchange = Tavro;
        c.marketLot = 1;
        c.multiplier = 1;
        c.token = 7000 + qint64(m_contracts.size());
        m_contracts.push_back(c);
    }
}

void SampleDay::makeClients()
{
    const double limits[] = {70, 80, 90};
    for (int i = 0; i < m_options.clients; ++i) {
        Random r(m_options.seed, ClientDomain, quint64(i));
        Client c;
        c.code = QStringLiteral("K%1").arg(1001 + i);
        // Indexes 4, 13, 22 and so on are firms. The personal names repeat after 20 clients, as
        // both lists have 20 entries, so the code is what identifies a client.
        c.name = i % 9 == 4 ? QString::fromLatin1(kFirms[(i / 9) % std::size(kFirms)])
                            : QStringLiteral("%1 %2").arg(QLatin1String(kFirstNames[i % std::size(kFirstNames)]),
                                                          QLatin1String(kSurnames[(i * 7 + 3) % std::size(kSurnames)]));
        c.branch = QLatin1String(kBranches[i % std::size(kBranches)]);
        c.group = QStringLiteral("G%1").arg(1 + i % 5);
        c.userId = QString::number(20101 + i % 12);
        c.limitPercent = limits[r.below(3)];
        c.overLimit = i % 6 == 2;
        // m_clients and m_targetUse grow together and are read by the same index. The use is a
        // percentage of the limit: 150 on a limit of 80 means margin at 120 % of deposits plus
        // MTM.
        m_clients.push_back(c);
        // How much of its limit the client's margin uses at the end of the day.
        m_targetUse.push_back(c.overLimit ? r.between(135, 170) : r.between(30, 65));
    }
}

// The positions one client ends the day with, and what of them it brought
// forward from the day before.
std::vector<SampleDay::BookLine> SampleDay::bookOf(int ci) const
{
    const Client& client = m_clients[size_t(ci)];
    // The draws below are taken in sequence, so adding or moving one changes the rest of this
    // client's book.
    Random r(m_options.seed, BookDomain, quint64(ci));
    std::vector<BookLine> book;
    const auto direction = [&](const Contract& c) {
        // A client over its limit has the day against it.
        if (client.overLimit)
            return c.close > c.previousClose ? -1.0 : 1.0;
        return r.below(2) == 0 ? 1.0 : -1.0;
    };
    const auto lotsFor = [&](const Contract& c, double lowLakh, double highLakh) {
        // A drawn value of 23 lakh with lots of 5 lakh is 4.6, so 5 lots. The clamp gives at least
        // one lot even when a single lot is worth more than the range asked for.
        return std::clamp(std::round(r.between(lowLakh, highLakh) * kLakh / c.lotValue()), 1.0, 20.0);
    };
    // Two or three MCX commodities, now and then in two expiries.
    const int mcxCommodities = int(universe::commodities(QStringLiteral("MCX")).size());
    const int mcxFirst = r.below(mcxCommodities);
    const int mcxCount = 2 + r.below(2);
    for (int k = 0; k < mcxCount; ++k) {
        // Steps of 5 give different commodities as long as their number does not divide 5 or 10.
        // With 12 commodities and a start at 9 they are 9, 2 and 7.
        const int commodity = (mcxFirst + k * 5) % mcxCommodities;
        const int month = r.below(5) == 0 ? 1 : 0;
        // Relies on makeContracts putting MCX first with three expiries per commodity. The month
        // is 0 or 1 here, so contract + 1 below is still an expiry of the same commodity.
        const int contract = commodity * 3 + month;
        const Contract& c = m_contracts[size_t(contract)];
        const double sign = direction(c);
        const double lots = lotsFor(c, 8, 45);
        book.push_back({contract, sign * lots, 0});
        if (r.below(10) < 3)
            book.push_back({contract + 1, sign * std::max(1.0, std::round(lots / 2)), 0});
    }
    // One or two NCDEX commodities, one expiry each.
    const std::vector<int> ncdex = contractsOf(Ncdex);
    const int ncdexCommodities = int(ncdex.size()) / 3;
    const int ncdexFirst = r.below(ncdexCommodities);
    const int ncdexCount = 1 + r.below(2);
    for (int k = 0; k < ncdexCount; ++k) {
        const int contract = ncdex[size_t(((ncdexFirst + k * 4) % ncdexCommodities) * 3 + r.below(2))];
        const Contract& c = m_contracts[size_t(contract)];
        // Targets are kept in units, hence the market lot; for MCX it is 1, so lots and units are
        // the same number above.
        book.push_back({contract, direction(c) * lotsFor(c, 4, 20) * c.marketLot, 0});
    }
    // Every other client also trades on the platform, in lots of one price unit.
    if (ci % 2 == 0) {
        const std::vector<int> tavro = contractsOf(Tavro);
        // Multiples of 3 pick the nearest expiry of a commodity.
        const int contract = tavro[size_t(r.below(int(tavro.size()) / 3) * 3)];
        const Contract& c = m_contracts[size_t(contract)];
        // Whole tens, at least 10: 5 lakh at a close of 6000 is 83.3 units, which becomes 80.
        const double units = std::max(10.0, std::round(r.between(2, 8) * kLakh / c.close / 10) * 10);
        book.push_back({contract, direction(c) * units, 0});
    }
    // Part of some positions was brought forward from the day before.
    for (BookLine& line : book) {
        const Contract& c = m_contracts[size_t(line.contract)];
        if (r.below(10) >= 4)
            continue;
        // About four lines in ten get this far. For the platform, with its market lot of 1, these
        // lots are units.
        const double lots = std::fabs(line.target) / c.marketLot;
        const double carried = c.exchange == Tavro ? std::round(lots * r.between(0.3, 0.9) / 10) * 10
                                                   : std::max(1.0, std::round(lots * r.between(0.3, 1.0)));
        // The opening takes the target's sign, so the day's trades build the position up and do
        // not first reverse it. A platform line can round to zero: 10 units times 0.3 leaves
        // nothing brought forward.
        line.opening = std::copysign(carried * c.marketLot, line.target);
    }
    return book;
}

void SampleDay::makeBooks()
{
    std::vector<std::vector<BookLine>> books;
    for (int ci = 0; ci < int(m_clients.size()); ++ci)
        books.push_back(bookOf(ci));
    // Every exchange's position file holds a line: on a small day the first
    // line of each exchange is brought forward in part when none was.
    for (int e = 0; e < kExchanges; ++e) {
        // Points into the books, which no longer grow at this stage, so it stays valid. It remains
        // null when no client holds the exchange.
        BookLine* first = nullptr;
        bool carried = false;
        for (std::vector<BookLine>& book : books) {
            for (BookLine& line : book) {
                if (m_contracts[size_t(line.contract)].exchange != e)
                    continue;
                first = first ? first : &line;
                carried = carried || line.opening != 0;
            }
        }
        if (first && !carried) {
            // One step is never more than the target, since bookOf gives at least 10 units on the
            // platform and one market lot elsewhere.
            const double step = e == Tavro ? 10 : m_contracts[size_t(first->contract)].marketLot;
            first->opening = std::copysign(step, first->target);
        }
    }
    std::vector<Trade> trades;
    for (int ci = 0; ci < int(books.size()); ++ci) {
        Random r(m_options.seed, TradeDomain, quint64(ci));
        for (const BookLine& line : books[size_t(ci)]) {
            const Contract& c = m_contracts[size_t(line.contract)];
            // An opening is stored as a trade at the previous close, without time or numbers, so
            // workOutFigures can add it up like any other and its MTM covers just this day's move.
            if (line.opening != 0)
                m_openings.push_back({line.contract, ci, line.opening, c.previousClose, {}, 0, 0});
            // The rest in a few trades, with some buying and selling back on the way.
            const double step = c.exchange == Tavro ? 10 : c.marketLot;
            const double rest = (line.target - line.opening) / step; // lots, signed
            std::vector<double> pieces;
            double left = std::fabs(rest);
            // No more pieces than lots. When everything was brought forward, left is 0 and the
            // loop below does not run.
            const int chunks = std::max(1, std::min(int(left), 1 + r.below(3)));
            for (int k = 0; k < chunks && left > 0; ++k) {
                const double piece =
                    k == chunks - 1 ? left : std::max(1.0, std::round(left / (chunks - k) * r.between(0.6, 1.4)));
                // Capping at what is left, with the last piece taking the remainder, makes the
                // pieces add up to rest exactly. For example 8 lots in three go 3 (8/3 x 1.2),
                // then 2 (5/2 x 0.8), then 3.
                pieces.push_back(std::copysign(std::min(piece, left), rest));
                left -= std::min(piece, left);
            }
            // Clients over their limit get none. For others, a line with nothing left to trade
            // gets at least one, so each of their lines shows a trade on the day.
            const int roundTrips = m_clients[size_t(ci)].overLimit ? 0 : r.below(3) + (pieces.empty() ? 1 : 0);
            for (int k = 0; k < roundTrips; ++k) {
                const double lots = 1 + r.below(3);
                // The two halves cancel in units, so the target position is kept while their price
                // difference stays in the MTM.
                pieces.push_back(lots);
                pieces.push_back(-lots);
            }
            const auto [open, shut] = sessionOf(c.exchange);
            for (const double lots : pieces) {
                Trade t;
                t.contract = line.contract;
                t.client = ci;
                t.units = lots * step;
                const int second = open + r.below(shut - open);
                t.time = QTime(0, 0).addSecs(second);
                // The price walks from yesterday's close to today's, with some noise.
                const double f = double(second - open) / double(shut - open);
                const double noise = c.previousClose * 0.002 * (r.unit() * 2 - 1);
                // With closes of 1000 and 1020, a trade halfway through the session is priced at
                // 1010, give or take 2, then put on the tick.
                t.price = onTick(c.previousClose + (c.close - c.previousClose) * f + noise, c.commodity->tick);
                trades.push_back(t);
            }
        }
    }
    // Numbered in the order each exchange's file writes them.
    std::stable_sort(trades.begin(), trades.end(), [this](const Trade& a, const Trade& b) {
        // Exchange first, then time, so trade numbers rise with time within an exchange. The
        // stable sort keeps trades of the same second in client order.
        const int ea = m_contracts[size_t(a.contract)].exchange;
        const int eb = m_contracts[size_t(b.contract)].exchange;
        return ea != eb ? ea < eb : a.time < b.time;
    });
    const qint64 firstTrade[] = {2612000001, 48100001, 910001};
    std::array<qint64, kExchanges> number{};
    for (Trade& t : trades) {
        const int e = m_contracts[size_t(t.contract)].exchange;
        t.tradeNo = firstTrade[e] + number[size_t(e)];
        // Order numbers go up by 3 where trade numbers go up by 1, so the endings run 1, 4, 7.
        t.orderNo = (e == Mcx ? 300000000000LL : 7700000) + number[size_t(e)] * 3 + 1;
        ++number[size_t(e)];
    }
    m_trades = std::move(trades);
}

void SampleDay::workOutFigures()
{
    // Net units and value per client and contract.
    struct Held {
        // Signed: sales count negative here and in value, so a bought and sold back position ends
        // at zero units with its gain or loss left in value.
        double units = 0;
        double value = 0; // units x price
    };
    std::map<std::pair<int, int>, Held> held;
    for (const std::vector<Trade>* list : {&m_openings, &m_trades}) {
        for (const Trade& t : *list) {
            Held& h = held[{t.client, t.contract}];
            h.units += t.units;
            h.value += t.units * t.price;
        }
    }
    // Every client gets an entry, also one without positions, so the figures can be read by client
    // index.
    m_figures.assign(m_clients.size(), {});
    // Per client, exchange and symbol: the scenario sums and the exposure parts.
    struct SymbolSums {
        spangen::RiskArray scenarios{};
        double signedExposure = 0; // MCX: signed values x percentage
        double exposure = 0;       // NCDEX and the platform
    };
    std::map<std::tuple<int, int, QString>, SymbolSums> sums;
    for (const auto& [key, h] : held) {
        const auto [client, contract] = key;
        const Contract& c = m_contracts[size_t(contract)];
        ClientFigures& f = m_figures[size_t(client)];
        const size_t e = size_t(c.exchange);
        // Buying 2 at 100 with a close of 105 and a multiplier of 10 gives 10 x (210 - 200) = 100.
        // This comes before the check for zero units because a closed position still has its
        // result.
        f.mtm[e] += paise(c.multiplier * (c.close * h.units - h.value));
        if (h.units == 0)
            continue;
        const double value = paise(h.units * c.multiplier * c.close);
        const DailyRates rates = dailyRates(c);
        f.addMargin[e] += paise(std::fabs(value) * ((h.units > 0 ? rates.addLong : rates.addShort) + rates.initial) / 100);
        SymbolSums& s = sums[{client, c.exchange, c.symbol()}];
        // MCX scans units x multiplier, NCDEX and the platform units.
        const double q = c.exchange == Mcx ? h.units * c.multiplier : h.units;
        const spangen::RiskArray risk = spangen::futuresRiskArray(c.scanRange);
        // The scenarios are summed over the symbol's expiries before the worst one is picked
        // below, so opposite positions in two months offset each other scenario by scenario.
        for (size_t i = 0; i < 16; ++i)
            s.scenarios[i] += q * risk[i];
        const double percent = c.commodity->exposurePercent;
        // With a long value of 300000 and a short one of 100000 in one symbol at 5 %, MCX nets to
        // 15000 - 5000 = 10000, while the other exchanges add up to 20000.
        if (c.exchange == Mcx)
            s.signedExposure += value * percent / 100;
        else
            s.exposure += std::fabs(halfEven(h.units * c.multiplier)) * percent / 100 * c.close;
    }
    for (const auto& [key, s] : sums) {
        const auto& [client, exchange, symbol] = key;
        ClientFigures& f = m_figures[size_t(client)];
        // The largest scenario sum is the margin, never below zero. Rounding happens once per
        // symbol, after the expiries are combined.
        f.span[size_t(exchange)] += paise(std::max(0.0, *std::max_element(s.scenarios.begin(), s.scenarios.end())));
        f.exposure[size_t(exchange)] += paise(exchange == Mcx ? std::fabs(s.signedExposure) : s.exposure);
    }
}

void SampleDay::setDeposits()
{
    for (size_t i = 0; i < m_clients.size(); ++i) {
        Client& client = m_clients[i];
        ClientFigures& f = m_figures[i];
        double margin = 0;
        double mtm = 0;
        for (int e = 0; e < kExchanges; ++e) {
            // The margin set against the limit is SPAN plus exposure; addMargin is not part of it.
            margin += f.span[size_t(e)] + f.exposure[size_t(e)];
            mtm += f.mtm[size_t(e)];
        }
        // Deposits so that margin / (deposits + MTM) is the use aimed at.
        const double use = m_targetUse[i] * client.limitPercent / 100 / 100;
        // With a limit of 80 and a target of 50, use is 0.4. A margin of 400000 and an MTM of
        // 20000 then want 980000, as 400000 / 1000000 is 0.4. One lakh is the least, for when
        // gains alone would cover the margin.
        const double wanted = std::max(margin / use - mtm, 1 * kLakh);
        double total = 0;
        for (int e = 0; e < kExchanges; ++e) {
            const double share = margin > 0 ? (f.span[size_t(e)] + f.exposure[size_t(e)]) / margin : 0;
            if (share <= 0)
                continue;
            // The total is split by each exchange's share of the margin, then raised to a full
            // thousand and to at least 25000. An exchange without margin is skipped.
            const double deposit = std::max(25000.0, std::ceil(wanted * share / 1000) * 1000);
            client.deposit[size_t(e)] = deposit;
            total += deposit;
        }
        // Worked out from the deposits actually set, since rounding up and the minimums can bring
        // the use below the target. With nothing positive to divide by, it is put at 100.
        f.usedPercent = total + mtm > 0 ? margin / (total + mtm) * 100 : 100;
    }
}

} // namespace sampleday
