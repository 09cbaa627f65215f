#include "margin/marginpass.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "margin/amounts.h"
#include "margin/calendarspread.h"
#include "margin/exposure.h"
#include "margin/pairbenefit.h"
#include "margin/spanmcx.h"
#include "margin/spanncdex.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <exception>
#include <iterator>
#include <thread>
#include <cmath>
#include <limits>
#include <numeric>
#include <map>
#include <set>
#include <tuple>

namespace margin {
namespace {

const QString kMcx = QStringLiteral("MCX");
const QString kNcdex = QStringLiteral("NCDEX");

// The settings made ready for the arithmetic.
struct PassOptions {
    PassDates mcxDates;
    PassDates ncdexDates;
    SpreadScale scale;
    double factor = 0.5;
    std::vector<BenefitPair> pairs;
    QStringList notices;
};

std::optional<QDate> nearExpiryOf(const QString& text, const QString& exchange)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<QDate> date = dates::fromDmy(t);
    if (!date)
        throw DbError(QStringLiteral("The %1 near expiry \"%2\" is not a date (dd-mm-yyyy).").arg(exchange, text));
    return date;
}

double divideByOf(const QString& text, QStringList& notices)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(value) && value != 0)
        return value;
    notices << QStringLiteral("Divide By is \"%1\", not a number other than 0: the MCX spread charge is "
                              "divided by 1.")
                   .arg(text);
    return 1;
}

void noticeOnce(QStringList& notices, const QString& text)
{
    if (!notices.contains(text))
        notices << text;
}

// Which of a pair's rows counts: the MCX one, since the benefit places and
// prices MCX positions; else the first exchange by name; then the smaller
// ratio, so that the choice never depends on the order rows come in.
bool countsBefore(const PairMasterRow& a, const PairMasterRow& b)
{
    const bool aMcx = a.exchange == kMcx;
    const bool bMcx = b.exchange == kMcx;
    if (aMcx != bMcx)
        return aMcx;
    return std::tie(a.exchange, a.symbol1, *a.lotRatio2) < std::tie(b.exchange, b.symbol1, *b.lotRatio2);
}

// The pairs the benefit works with, each once: a pair is its two symbols in
// either order, which the master stores at most once per exchange but may
// store for several exchanges, and every exchange's pairs apply. Pairs the
// benefit cannot work with are named once and left out.
std::vector<BenefitPair> benefitPairsOf(const std::vector<PairMasterRow>& rows, QStringList& notices)
{
    std::map<std::pair<QString, QString>, std::vector<const PairMasterRow*>> bySymbols;
    for (const PairMasterRow& r : rows) {
        const QString name = r.symbol1 + QStringLiteral(" / ") + r.symbol2;
        if (r.symbol1.isEmpty() || r.symbol2.isEmpty()) {
            noticeOnce(notices, QStringLiteral("The margin benefit pair \"%1\" lacks a symbol: it is left out.").arg(name));
            continue;
        }
        if (!r.lotRatio2 || !(*r.lotRatio2 > 0)) {
            noticeOnce(notices, QStringLiteral("The margin benefit pair %1 has a lot ratio of %2: it is left out.")
                                    .arg(name, r.lotRatio2 ? QString::number(*r.lotRatio2) : QStringLiteral("nothing")));
            continue;
        }
        bySymbols[std::minmax(r.symbol1, r.symbol2)].push_back(&r);
    }
    std::vector<BenefitPair> pairs;
    for (auto& [symbols, stored] : bySymbols) {
        std::sort(stored.begin(), stored.end(), [](const auto* a, const auto* b) { return countsBefore(*a, *b); });
        const PairMasterRow& used = *stored.front();
        const bool differ = std::any_of(stored.begin(), stored.end(), [&](const PairMasterRow* r) {
            return r->symbol1 != used.symbol1 || *r->lotRatio2 != *used.lotRatio2;
        });
        if (differ)
            notices << QStringLiteral("The margin benefit pair %1 / %2 is stored for several exchanges in different "
                                      "ways: the %3 row, lot ratio %4, is used.")
                           .arg(used.symbol1, used.symbol2, used.exchange, QString::number(*used.lotRatio2));
        pairs.push_back({used.symbol1, used.symbol2, *used.lotRatio2});
    }
    std::sort(pairs.begin(), pairs.end(), [](const BenefitPair& a, const BenefitPair& b) {
        return std::tie(a.symbol1, a.symbol2) < std::tie(b.symbol1, b.symbol2);
    });
    return pairs;
}

PassOptions optionsOf(const MarginPassSettings& s, const std::vector<PairMasterRow>& pairs)
{
    if (!s.workDate.isValid())
        throw DbError(QStringLiteral("The working date is not a date."));
    PassOptions o;
    o.mcxDates = {s.workDate, nearExpiryOf(s.mcxNearExpiry, kMcx)};
    o.ncdexDates = {s.workDate, nearExpiryOf(s.ncdexNearExpiry, kNcdex)};
    o.scale = {divideByOf(s.divideBy, o.notices), s.multiplyBy == QLatin1String("Y")};
    o.factor = benefitFactor(s.keldanEdition);
    o.pairs = benefitPairsOf(pairs, o.notices);
    return o;
}

int compareStrikes(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a.has_value() != b.has_value())
        return a.has_value() ? 1 : -1;
    if (!a || *a == *b)
        return 0;
    return *a < *b ? -1 : 1;
}

// A client's positions by exchange, symbol and expiry (the allocation's
// "nearest first"), then contract; their NCDEX and platform trades by
// exchange and symbol. Both are ranges of the pass's one sorted list.
struct ClientBook {
    QString client;
    std::span<Position> positions;
    std::span<const TradeLot> trades;
    std::vector<std::pair<size_t, size_t>> runs; // [first, last) of each exchange and symbol in `positions`
    std::vector<int> symbols;                   // ranks of the symbols held, ascending

    std::span<const Position> run(size_t i) const
    {
        return positions.subspan(runs[i].first, runs[i].second - runs[i].first);
    }
    std::span<const Position> positionsOf(const QString& exchange, const QString& symbol) const
    {
        for (size_t i = 0; i < runs.size(); ++i) {
            const Position& p = positions[runs[i].first];
            if (p.exchange == exchange && p.symbol == symbol)
                return run(i);
        }
        return {};
    }
    std::span<const TradeLot> tradesOf(const QString& exchange, const QString& symbol) const
    {
        const auto first = std::find_if(trades.begin(), trades.end(), [&](const TradeLot& t) {
            return t.exchange == exchange && t.symbol == symbol;
        });
        auto last = first;
        while (last != trades.end() && last->exchange == exchange && last->symbol == symbol)
            ++last;
        return {first, last};
    }
    bool holds(int symbolRank) const { return std::binary_search(symbols.begin(), symbols.end(), symbolRank); }
};

// Texts ranked in their sort order, so that positions sort on numbers.
class Ranks {
public:
    int add(const QString& text)
    {
        const auto it = m_ids.constFind(text);
        if (it != m_ids.cend())
            return *it;
        const int id = static_cast<int>(m_texts.size());
        m_ids.insert(text, id);
        m_texts.push_back(text);
        return id;
    }
    // Call once every text is in: id -> rank.
    void rank()
    {
        std::vector<int> order(m_texts.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [this](int a, int b) { return m_texts[a] < m_texts[b]; });
        m_rank.assign(m_texts.size(), 0);
        for (size_t r = 0; r < order.size(); ++r)
            m_rank[order[r]] = static_cast<int>(r);
    }
    int rankOfId(int id) const { return m_rank[static_cast<size_t>(id)]; }
    // -1 for a text never added.
    int rankOf(const QString& text) const
    {
        const auto it = m_ids.constFind(text);
        return it == m_ids.cend() ? -1 : m_rank[static_cast<size_t>(*it)];
    }

private:
    QHash<QString, int> m_ids;
    std::vector<QString> m_texts;
    std::vector<int> m_rank;
};

// Order of two positions of one client, exchange, symbol and expiry; rows of
// one contract (trades of two multipliers) by their net position, so that
// the order never depends on how the engine returned them.
bool contractLess(const Position& a, const Position& b)
{
    if (const int c = a.instrumentType.compare(b.instrumentType))
        return c < 0;
    if (const int c = compareStrikes(a.strike, b.strike))
        return c < 0;
    if (a.optionType != b.optionType)
        return a.optionType < b.optionType;
    if (a.mktLot != b.mktLot)
        return a.mktLot < b.mktLot;
    return a.netQty < b.netQty;
}

struct Books {
    std::vector<Position> positions; // every client's, in book order
    std::vector<TradeLot> trades;    // the same order, of clients with positions
    std::vector<ClientBook> books;   // by client code
    Ranks symbols;
};

// Sorts the positions once, on ranks of their texts, and cuts them into books.
Books booksOf(MarginPassInput& in)
{
    Books out;
    Ranks clients;
    Ranks exchanges;
    struct Key {
        int client;
        int exchange;
        int symbol;
        qint64 expiry;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(in.positions.size());
    for (size_t i = 0; i < in.positions.size(); ++i) {
        const Position& p = in.positions[i];
        keys.push_back({clients.add(p.client), exchanges.add(p.exchange), out.symbols.add(p.symbol),
                        p.expiry.isValid() ? p.expiry.toJulianDay() : std::numeric_limits<qint64>::min(), i});
    }
    clients.rank();
    exchanges.rank();
    out.symbols.rank();
    for (Key& k : keys) {
        k.client = clients.rankOfId(k.client);
        k.exchange = exchanges.rankOfId(k.exchange);
        k.symbol = out.symbols.rankOfId(k.symbol);
    }
    std::sort(keys.begin(), keys.end(), [&in](const Key& a, const Key& b) {
        if (a.client != b.client)
            return a.client < b.client;
        if (a.exchange != b.exchange)
            return a.exchange < b.exchange;
        if (a.symbol != b.symbol)
            return a.symbol < b.symbol;
        if (a.expiry != b.expiry)
            return a.expiry < b.expiry;
        return contractLess(in.positions[a.index], in.positions[b.index]);
    });
    // Into that order in place: a day's positions are too many to copy.
    {
        std::vector<bool> placed(keys.size(), false);
        for (size_t start = 0; start < keys.size(); ++start) {
            if (placed[start])
                continue;
            Position held = std::move(in.positions[start]);
            size_t to = start;
            for (;;) {
                placed[to] = true;
                const size_t from = keys[to].index;
                if (from == start) {
                    in.positions[to] = std::move(held);
                    break;
                }
                in.positions[to] = std::move(in.positions[from]);
                to = from;
            }
        }
    }
    out.positions = std::move(in.positions);
    in.positions = {};

    // Trades of clients with positions, in the same order.
    struct TradeKey {
        int client;
        int exchange;
        int symbol;
        size_t index;
    };
    std::vector<TradeKey> tradeKeys;
    for (size_t i = 0; i < in.trades.size(); ++i) {
        const TradeLot& t = in.trades[i];
        const int client = clients.rankOf(t.client);
        if (client >= 0)
            tradeKeys.push_back({client, exchanges.rankOf(t.exchange), out.symbols.rankOf(t.symbol), i});
    }
    std::sort(tradeKeys.begin(), tradeKeys.end(), [](const TradeKey& a, const TradeKey& b) {
        return std::tie(a.client, a.exchange, a.symbol, a.index) < std::tie(b.client, b.exchange, b.symbol, b.index);
    });
    out.trades.reserve(tradeKeys.size());
    for (const TradeKey& k : tradeKeys)
        out.trades.push_back(std::move(in.trades[k.index]));
    in.trades = {};

    size_t t = 0;
    for (size_t k = 0; k < keys.size();) {
        size_t end = k;
        while (end < keys.size() && keys[end].client == keys[k].client)
            ++end;
        ClientBook book;
        book.client = out.positions[k].client;
        book.positions = std::span<Position>(out.positions).subspan(k, end - k);
        for (size_t i = k; i < end; ++i) {
            if (i == k || keys[i].exchange != keys[i - 1].exchange || keys[i].symbol != keys[i - 1].symbol) {
                if (!book.runs.empty())
                    book.runs.back().second = i - k;
                book.runs.emplace_back(i - k, end - k);
                book.symbols.push_back(keys[i].symbol);
            }
        }
        std::sort(book.symbols.begin(), book.symbols.end());
        book.symbols.erase(std::unique(book.symbols.begin(), book.symbols.end()), book.symbols.end());
        while (t < tradeKeys.size() && tradeKeys[t].client < keys[k].client)
            ++t;
        const size_t firstTrade = t;
        while (t < tradeKeys.size() && tradeKeys[t].client == keys[k].client)
            ++t;
        book.trades = std::span<const TradeLot>(out.trades).subspan(firstTrade, t - firstTrade);
        out.books.push_back(std::move(book));
        k = end;
    }
    return out;
}

// The books cut into at most `threads` runs of about as many positions each.
std::vector<std::pair<size_t, size_t>> sharesOf(const std::vector<ClientBook>& books, int threads)
{
    size_t positions = 0;
    for (const ClientBook& book : books)
        positions += book.positions.size();
    const size_t count = std::max<size_t>(1, std::min<size_t>(size_t(std::max(threads, 1)), books.size()));
    std::vector<std::pair<size_t, size_t>> shares;
    size_t first = 0;
    size_t seen = 0;
    for (size_t b = 0; b < books.size(); ++b) {
        seen += books[b].positions.size();
        if (shares.size() + 1 < count && seen * count >= positions * (shares.size() + 1)) {
            shares.emplace_back(first, b + 1);
            first = b + 1;
        }
    }
    shares.emplace_back(first, books.size());
    return shares;
}

bool isVisited(const QString& client, const MarginPassSettings& s, const QHash<QString, ClientMaster>& clients)
{
    if (!s.clientFilter.isEmpty() && client != s.clientFilter)
        return false;
    if (!s.groupFilter.isEmpty()) {
        const auto it = clients.constFind(client);
        if (it == clients.cend() || it->group != s.groupFilter)
            return false;
    }
    return true;
}

// The one rule that sends a client-symbol pair to the calendar-spread rows
// instead of the SPAN functions. The spread rows cover MCX and NCDEX only, so
// a platform pair stays with the SPAN functions.
bool takenBySpreadRows(std::span<const Position> run, const MarginPassSettings& s)
{
    const QString& exchange = run.front().exchange;
    return s.ncdexSpread == QLatin1String("Y") && (exchange == kMcx || exchange == kNcdex)
           && isZeroNet(run, s.workDate);
}

// The NCDEX and platform percentage of a symbol: the first row that is not
// one of the MCX percentage file's (whose rows the NCDEX copy leaves alone),
// else the first row.
std::optional<double> firstPercent(const MarginPassInput& in, const QString& symbol)
{
    const auto it = in.percents.constFind(symbol);
    if (it == in.percents.cend() || it->empty())
        return std::nullopt;
    for (const ExposurePercent& e : *it) {
        if (e.exchange != kMcx)
            return e.percent.value_or(0);
    }
    return it->front().percent.value_or(0);
}

std::span<const ExposurePercent> percentsOf(const MarginPassInput& in, const QString& symbol)
{
    const auto it = in.percents.constFind(symbol);
    if (it == in.percents.cend())
        return {};
    return *it;
}

class ClientPass {
public:
    // `pairSymbols`: the ranks of each pair's two symbols (-1: held by nobody).
    ClientPass(const MarginPassInput& in, const MarginPassSettings& s, const PassOptions& o,
               const std::vector<std::pair<int, int>>& pairSymbols, ClientBook& book)
        : m_in(in)
        , m_s(s)
        , m_o(o)
        , m_pairSymbols(pairSymbols)
        , m_book(book)
        , m_inPartyMaster(in.clients.contains(book.client))
    {
        if (m_inPartyMaster)
            m_clientPercent = in.clients.value(book.client).exposurePercent;
    }

    // One row per symbol and exchange, then the pair benefits, appended to `rows`.
    void run(const MarginPassHooks& hooks, std::vector<SymbolMarginRow>& rows)
    {
        m_rows = &rows;
        m_first = rows.size();
        QString exchange;
        for (size_t i = 0; i < m_book.runs.size(); ++i) {
            const std::span<const Position> positions = m_book.run(i);
            if (positions.front().exchange != exchange) {
                exchange = positions.front().exchange;
                if (hooks.step)
                    hooks.step(QStringLiteral("8"));
                if (hooks.clientStarted)
                    hooks.clientStarted(m_book.client);
                if (hooks.step)
                    hooks.step(QStringLiteral("13"));
            }
            if (!takenBySpreadRows(positions, m_s))
                rows.push_back(symbolMargin(positions));
        }
        if (hooks.step)
            hooks.step(QStringLiteral("19"));
        // A pair needs positions in both its symbols.
        std::vector<const BenefitPair*> held;
        for (size_t i = 0; i < m_o.pairs.size(); ++i) {
            if (m_book.holds(m_pairSymbols[i].first) && m_book.holds(m_pairSymbols[i].second))
                held.push_back(&m_o.pairs[i]);
        }
        const std::span<SymbolMarginRow> own = std::span<SymbolMarginRow>(rows).subspan(m_first);
        for (const BenefitPair* pair : held)
            MarkMarginBen(m_book.positions, own, *pair, m_o.factor);
        for (const BenefitPair* pair : held)
            AllocMarginBenQty(m_book.positions, *pair);
        if (!held.empty())
            pairedLotsBenefit();
    }

private:
    SymbolMarginRow symbolMargin(std::span<const Position> positions) const
    {
        const Position& first = positions.front();
        SymbolMarginRow row;
        row.client = m_book.client;
        row.symbol = first.symbol;
        row.exchange = first.exchange;
        const QString& mode = m_s.expoMarginMode;
        double span = 0;
        double exposure = 0;
        if (first.exchange == kMcx) {
            const SymbolRisk& risk = riskOf(m_in.mcxRisk, first.symbol);
            span = CalcSpanMgn_MCX(positions, risk, m_inPartyMaster, m_o.mcxDates,
                                   QuantityBasis::NetQtyTimesMultiplier, m_o.scale);
            if (mode == QLatin1String("2"))
                exposure = CalcExpoMgn_MCX(positions, percentsOf(m_in, first.symbol),
                                           mcxExposureLotSize(m_in.mcxMarketLots.value(first.symbol)));
            else if (mode == QLatin1String("3"))
                exposure = CalcClientExpoMgn(positions, m_clientPercent);
        } else {
            // NCDEX, and the platform from its own positions and trades.
            const SymbolRisk& risk = riskOf(m_in.ncdexRisk, first.symbol);
            const std::span<const TradeLot> trades = m_book.tradesOf(first.exchange, first.symbol);
            span = CalcSpanMgn_NCDEX(positions, trades, risk, m_o.ncdexDates);
            if (mode == QLatin1String("1") || mode == QLatin1String("2"))
                exposure = CalcExpoMgn_NCDEX(positions, trades, risk, firstPercent(m_in, first.symbol), m_o.ncdexDates,
                                             m_s.considerSpreadBenefit);
            else if (mode == QLatin1String("3"))
                exposure = CalcClientExpoMgn(positions, m_clientPercent);
        }
        double addMargin = 0;
        for (const Position& p : positions)
            addMargin += p.addMargin;
        row.span = storedAmount(span);
        row.mtmValue = storedAmount(exposure);
        row.addMargin = storedAmount(addMargin);
        return row;
    }

    // The SPAN of the lots the pairs placed, its share as the symbol's benefit.
    void pairedLotsBenefit()
    {
        QStringList symbols;
        for (const Position& p : m_book.positions) {
            if (p.exchange == kMcx && p.mgnQty.value_or(0) != 0 && !symbols.contains(p.symbol))
                symbols << p.symbol;
        }
        for (const QString& symbol : symbols) {
            const double margin = CalcSpanMgn_MCX(m_book.positionsOf(kMcx, symbol), riskOf(m_in.mcxRisk, symbol),
                                                  m_inPartyMaster, m_o.mcxDates, QuantityBasis::MgnQty, m_o.scale);
            const double benefit = storedAmount(margin * m_o.factor);
            bool found = false;
            for (size_t i = m_first; i < m_rows->size(); ++i) {
                SymbolMarginRow& r = (*m_rows)[i];
                if (r.symbol == symbol && r.exchange == kMcx) {
                    r.spanBen = benefit;
                    found = true;
                }
            }
            if (!found) {
                SymbolMarginRow placeholder;
                placeholder.client = m_book.client;
                placeholder.symbol = symbol;
                placeholder.exchange = kMcx;
                placeholder.span = benefit;
                placeholder.spanBen = benefit;
                m_rows->push_back(placeholder);
            }
        }
    }

    const MarginPassInput& m_in;
    const MarginPassSettings& m_s;
    const PassOptions& m_o;
    const std::vector<std::pair<int, int>>& m_pairSymbols;
    ClientBook& m_book;
    const bool m_inPartyMaster;
    std::optional<double> m_clientPercent;
    std::vector<SymbolMarginRow>* m_rows = nullptr;
    size_t m_first = 0; // the client's first row in *m_rows
};

// Rows for the exchange's zero-net pairs of every client, then the additional
// margin of every row of those client-symbol pairs from its own exchange's
// positions.
void addCalendarSpreadRows(const std::vector<ClientBook>& books, const MarginPassInput& in,
                           const MarginPassSettings& s, const QString& exchange, std::vector<SymbolMarginRow>& rows)
{
    QHash<QString, std::vector<DailyMargin>> rates;
    for (const DailyMargin& m : in.dailyMargins) {
        if (m.exchange == exchange)
            rates[m.symbol].push_back(m);
    }
    QHash<QString, size_t> bookIndex;
    QSet<QPair<QString, QString>> pairs;
    for (size_t b = 0; b < books.size(); ++b) {
        const ClientBook& book = books[b];
        bookIndex.insert(book.client, b);
        for (size_t i = 0; i < book.runs.size(); ++i) {
            const std::span<const Position> run = book.run(i);
            if (run.front().exchange != exchange || !isZeroNet(run, s.workDate))
                continue;
            const auto r = rates.constFind(run.front().symbol);
            rows.push_back(spancalc(run, r == rates.cend() ? std::span<const DailyMargin>() : *r, exchange));
            pairs.insert({book.client, run.front().symbol});
        }
    }
    for (SymbolMarginRow& row : rows) {
        if (!pairs.contains({row.client, row.symbol}))
            continue;
        const auto b = bookIndex.constFind(row.client);
        const std::span<const Position> own =
            b == bookIndex.cend() ? std::span<const Position>() : books[*b].positionsOf(row.exchange, row.symbol);
        if (own.empty()) {
            row.addMargin.reset();
            continue;
        }
        double sum = 0;
        for (const Position& p : own)
            sum += p.addMargin;
        row.addMargin = storedAmount(sum);
    }
}

// Texts as UTF-8 for the bulk writes; a pass repeats a few thousand of them.
class Utf8Texts {
public:
    QByteArrayView operator()(const QString& text)
    {
        auto it = m_texts.constFind(text);
        if (it == m_texts.cend())
            it = m_texts.insert(text, text.toUtf8());
        return *it;
    }

private:
    QHash<QString, QByteArray> m_texts;
};

void addText(BulkInserter& out, Utf8Texts& texts, const QString& text)
{
    if (text.isEmpty())
        out.addNull();
    else
        out.addText(texts(text));
}

void addAmount(BulkInserter& out, const std::optional<double>& amount)
{
    if (amount)
        out.addReal(*amount);
    else
        out.addNull();
}

// A table of this connection's own, made empty for the marks of this pass.
QString freshTempTable(Con3& con, const QString& name, const QString& columns)
{
    const QString table = con.tempTable(name);
    con.exec("DROP TABLE IF EXISTS " + table);
    con.exec("CREATE TABLE " + table + " (" + columns + ")");
    return table;
}

// BEN_FLAG on the client's rows of a symbol (every exchange); MGN_QTY on each
// MCX row the pair benefit placed lots on, found by its contract and net lots
// (rows alike in all of these hold the same lots, and any of their values
// keeps within them). NETPOS has no key, so the marks travel through two
// private tables and one pass over NETPOS joined to them.
void writeBenefitMarks(Con3& con, const std::vector<Position>& positions)
{
    using RowKey = std::tuple<QString, QString, QDate, QString, QString, std::optional<double>, double>;
    std::set<std::pair<QString, QString>> flagged;
    std::map<RowKey, double> placed;
    for (const Position& p : positions) {
        if (p.benFlag)
            flagged.insert({p.client, p.symbol});
        if (p.exchange == kMcx && p.mgnQty && p.expiry.isValid())
            placed[{p.client, p.symbol, p.expiry, p.instrumentType, p.optionType, p.strike, p.mktLot}] = *p.mgnQty;
    }
    if (flagged.empty() && placed.empty())
        return;

    Utf8Texts texts;
    const QString flags = freshTempTable(con, "MARGIN_FLAGS", "CODE VARCHAR(15), SYMBOL VARCHAR(20)");
    {
        const auto out = con.bulkInsert(flags, {"CODE", "SYMBOL"});
        for (const auto& [client, symbol] : flagged) {
            addText(*out, texts, client);
            addText(*out, texts, symbol);
            out->endRow();
        }
        out->finish();
    }
    con.exec(con.createTempIndex("MARGIN_FLAGS_KEY", flags, {"CODE", "SYMBOL"}, false));
    const QString lots = freshTempTable(con, "MARGIN_LOTS",
                                        "CODE VARCHAR(15), SYMBOL VARCHAR(20), EXPIRYDATE DATE, "
                                        "INSTRUMENT_TYPE VARCHAR(20), OPTIONTYPE VARCHAR(5), STRIKEPRICE NUMERIC, "
                                        "MKTLOT NUMERIC, MGN_QTY NUMERIC");
    {
        const auto out = con.bulkInsert(lots, {"CODE", "SYMBOL", "EXPIRYDATE", "INSTRUMENT_TYPE", "OPTIONTYPE",
                                               "STRIKEPRICE", "MKTLOT", "MGN_QTY"});
        for (const auto& [key, qty] : placed) {
            addText(*out, texts, std::get<0>(key));
            addText(*out, texts, std::get<1>(key));
            out->addDate(std::get<2>(key));
            addText(*out, texts, std::get<3>(key));
            addText(*out, texts, std::get<4>(key));
            addAmount(*out, std::get<5>(key));
            out->addReal(std::get<6>(key));
            out->addReal(qty);
            out->endRow();
        }
        out->finish();
    }
    con.exec(con.createTempIndex("MARGIN_LOTS_KEY", lots, {"CODE", "SYMBOL", "EXPIRYDATE"}, false));

    // One pass over NETPOS, looking closer only at the marked clients' rows.
    const auto same = [](const char* column) {
        return QStringLiteral("(q.%1 = NETPOS.%1 OR (q.%1 IS NULL AND NETPOS.%1 IS NULL))").arg(QLatin1String(column));
    };
    const QString flag = "EXISTS (SELECT 1 FROM " + flags
                         + " f WHERE f.CODE = NETPOS.CODE AND f.SYMBOL = NETPOS.SYMBOL)";
    const QString placedLots = "(SELECT MAX(q.MGN_QTY) FROM " + lots
                               + " q WHERE q.CODE = NETPOS.CODE AND q.SYMBOL = NETPOS.SYMBOL "
                                 "AND q.EXPIRYDATE = NETPOS.EXPIRYDATE AND q.MKTLOT = NETPOS.MKTLOT AND "
                               + QStringList{same("INSTRUMENT_TYPE"), same("OPTIONTYPE"), same("STRIKEPRICE")}.join(" AND ")
                               + ")";
    con.exec("UPDATE NETPOS SET BEN_FLAG = CASE WHEN " + flag + " THEN 'Y' ELSE BEN_FLAG END, "
             "MGN_QTY = CASE WHEN EXCHANGE = 'MCX' THEN COALESCE(" + placedLots + ", MGN_QTY) ELSE MGN_QTY END "
             "WHERE CODE IN (SELECT CODE FROM " + flags + " UNION SELECT CODE FROM " + lots + ")");
}

} // namespace

LoadScope loadScopeOf(const MarginPassSettings& settings)
{
    LoadScope scope;
    scope.positionValues = settings.expoMarginMode == QLatin1String("2") || settings.expoMarginMode == QLatin1String("3");
    scope.spreadRows = settings.ncdexSpread == QLatin1String("Y");
    return scope;
}

// SYMBOLMARGIN replaced whole and NETPOS's benefit marks written, in one
// transaction: a failure leaves both as they were.
void WriteMarginPass(Con3& con, const MarginPassOutput& out, bool resetMarks)
{
    Transaction tx(con);
    // Two desks passing at once write one after the other, each the whole table.
    con.lockExclusive(QStringLiteral("SYMBOLMARGIN"));
    con.emptyForRebuild(QStringLiteral("SYMBOLMARGIN"));
    {
        const auto rows = con.bulkInsert(QStringLiteral("SYMBOLMARGIN"), {"CLIENTCD", "SYMBOL", "SPAN", "MTMVALUE",
                                                                         "EXCHANGE", "ADDMARGIN", "SPAN_BEN"});
        Utf8Texts texts;
        for (const SymbolMarginRow& r : out.rows) {
            addText(*rows, texts, r.client);
            addText(*rows, texts, r.symbol);
            rows->addReal(r.span);
            rows->addReal(r.mtmValue);
            addText(*rows, texts, r.exchange);
            addAmount(*rows, r.addMargin);
            addAmount(*rows, r.spanBen);
            rows->endRow();
        }
        rows->finish();
    }

    if (resetMarks)
        con.exec("UPDATE NETPOS SET BEN_FLAG = 'N', MGN_QTY = NULL WHERE BEN_FLAG = 'Y' OR MGN_QTY IS NOT NULL");
    writeBenefitMarks(con, out.positions);
    tx.commit();
}

MarginPassOutput ComputeMarginPass(MarginPassInput input, const MarginPassSettings& settings,
                                   const MarginPassHooks& hooks, int threads)
{
    const PassOptions options = optionsOf(settings, input.pairs);
    Books books = booksOf(input);
    std::vector<std::pair<int, int>> pairSymbols;
    for (const BenefitPair& pair : options.pairs)
        pairSymbols.emplace_back(books.symbols.rankOf(pair.symbol1), books.symbols.rankOf(pair.symbol2));

    MarginPassOutput out;
    out.notices = options.notices;
    // Clients are apart from each other: each share of them is worked out
    // on its own thread into rows of its own, joined in the clients' order.
    const std::vector<std::pair<size_t, size_t>> shares = sharesOf(books.books, threads);
    std::vector<std::vector<SymbolMarginRow>> rows(shares.size());
    const auto work = [&](size_t share, const MarginPassHooks& shareHooks) {
        size_t runs = 0;
        for (size_t b = shares[share].first; b < shares[share].second; ++b)
            runs += books.books[b].runs.size();
        rows[share].reserve(runs + runs / 8);
        for (size_t b = shares[share].first; b < shares[share].second; ++b) {
            ClientBook& book = books.books[b];
            if (isVisited(book.client, settings, input.clients))
                ClientPass(input, settings, options, pairSymbols, book).run(shareHooks, rows[share]);
        }
    };
    std::vector<std::exception_ptr> errors(shares.size());
    {
        std::vector<std::jthread> others;
        for (size_t share = 1; share < shares.size(); ++share) {
            others.emplace_back([&, share] {
                try {
                    work(share, {});
                } catch (...) {
                    errors[share] = std::current_exception();
                }
            });
        }
        try {
            work(0, hooks);
        } catch (...) {
            errors[0] = std::current_exception();
        }
    }
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    size_t total = 0;
    for (const std::vector<SymbolMarginRow>& share : rows)
        total += share.size();
    out.rows.reserve(total);
    for (std::vector<SymbolMarginRow>& share : rows)
        std::move(share.begin(), share.end(), std::back_inserter(out.rows));
    if (settings.ncdexSpread == QLatin1String("Y")) {
        addCalendarSpreadRows(books.books, input, settings, kNcdex, out.rows);
        addCalendarSpreadRows(books.books, input, settings, kMcx, out.rows);
    }
    out.positions = std::move(books.positions);
    return out;
}

MarginPassResult RunMarginPass(Con3& con, const MarginPassSettings& settings, const MarginPassHooks& hooks)
{
    if (hooks.step)
        hooks.step(QStringLiteral("13"));
    // Settings first: a bad one fails before anything is read or written.
    optionsOf(settings, {});
    return RunMarginPass(con, settings, hooks, LoadMarginPassMasters(con, settings.workDate, loadScopeOf(settings)), 1);
}

MarginPassResult RunMarginPass(Con3& con, const MarginPassSettings& settings, const MarginPassHooks& hooks,
                               MarginPassInput masters, int threads)
{
    if (hooks.step)
        hooks.step(QStringLiteral("13"));
    optionsOf(settings, {});
    MarginPassInput input = std::move(masters);
    LoadMarginPassPositions(con, loadScopeOf(settings), input);
    const bool resetMarks = input.positionsMarked;
    const MarginPassOutput out = ComputeMarginPass(std::move(input), settings, hooks, threads);
    if (hooks.step)
        hooks.step(QStringLiteral("15"));
    WriteMarginPass(con, out, resetMarks);
    return {static_cast<qint64>(out.rows.size()), out.notices};
}

} // namespace margin
