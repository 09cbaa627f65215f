#include "margin/marginpass.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "margin/batchinsert.h"
#include "margin/calendarspread.h"
#include "margin/exposure.h"
#include "margin/pairbenefit.h"
#include "margin/spanmcx.h"
#include "margin/spanncdex.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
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

// The pairs the benefit can work with; the others are named once and left out.
std::vector<BenefitPair> benefitPairsOf(const std::vector<PairMasterRow>& rows, QStringList& notices)
{
    std::vector<BenefitPair> pairs;
    for (const PairMasterRow& r : rows) {
        const QString name = r.symbol1 + QStringLiteral(" / ") + r.symbol2;
        if (r.symbol1.isEmpty() || r.symbol2.isEmpty()) {
            notices << QStringLiteral("The margin benefit pair \"%1\" lacks a symbol: it is left out.").arg(name);
            continue;
        }
        if (!r.lotRatio2 || !(*r.lotRatio2 > 0)) {
            notices << QStringLiteral("The margin benefit pair %1 has a lot ratio of %2: it is left out.")
                           .arg(name, r.lotRatio2 ? QString::number(*r.lotRatio2) : QStringLiteral("nothing"));
            continue;
        }
        pairs.push_back({r.symbol1, r.symbol2, *r.lotRatio2});
    }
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
// exchange and symbol.
struct ClientBook {
    QString client;
    std::vector<Position> positions;
    std::vector<TradeLot> trades;
    std::vector<std::pair<size_t, size_t>> runs; // [first, last) of each exchange and symbol

    std::span<const Position> run(size_t i) const
    {
        return {positions.data() + runs[i].first, positions.data() + runs[i].second};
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
        const auto less = [](const TradeLot& t, const std::pair<QString, QString>& key) {
            const int c = t.exchange.compare(key.first);
            return c < 0 || (c == 0 && t.symbol < key.second);
        };
        const auto key = std::make_pair(exchange, symbol);
        const auto first = std::lower_bound(trades.begin(), trades.end(), key, less);
        auto last = first;
        while (last != trades.end() && last->exchange == exchange && last->symbol == symbol)
            ++last;
        return {first, last};
    }
};

bool positionLess(const Position& a, const Position& b)
{
    if (const int c = a.exchange.compare(b.exchange))
        return c < 0;
    if (const int c = a.symbol.compare(b.symbol))
        return c < 0;
    if (a.expiry != b.expiry)
        return a.expiry < b.expiry;
    if (const int c = a.instrumentType.compare(b.instrumentType))
        return c < 0;
    if (const int c = compareStrikes(a.strike, b.strike))
        return c < 0;
    return a.optionType < b.optionType;
}

std::vector<ClientBook> booksOf(MarginPassInput& in)
{
    QHash<QString, size_t> index;
    std::vector<ClientBook> books;
    const auto bookOf = [&](const QString& client) -> ClientBook& {
        const auto it = index.constFind(client);
        if (it != index.cend())
            return books[*it];
        index.insert(client, books.size());
        books.push_back(ClientBook{client, {}, {}, {}});
        return books.back();
    };
    for (Position& p : in.positions)
        bookOf(p.client).positions.push_back(std::move(p));
    in.positions.clear();
    for (TradeLot& t : in.trades) {
        const auto it = index.constFind(t.client);
        if (it != index.cend())
            books[*it].trades.push_back(std::move(t));
    }
    in.trades.clear();

    std::sort(books.begin(), books.end(), [](const ClientBook& a, const ClientBook& b) { return a.client < b.client; });
    for (ClientBook& book : books) {
        std::sort(book.positions.begin(), book.positions.end(), positionLess);
        std::stable_sort(book.trades.begin(), book.trades.end(), [](const TradeLot& a, const TradeLot& b) {
            const int c = a.exchange.compare(b.exchange);
            return c < 0 || (c == 0 && a.symbol < b.symbol);
        });
        for (size_t i = 0; i < book.positions.size();) {
            size_t j = i + 1;
            while (j < book.positions.size() && book.positions[j].exchange == book.positions[i].exchange
                   && book.positions[j].symbol == book.positions[i].symbol)
                ++j;
            book.runs.emplace_back(i, j);
            i = j;
        }
    }
    return books;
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

std::optional<double> firstPercent(const MarginPassInput& in, const QString& symbol)
{
    const auto it = in.percents.constFind(symbol);
    if (it == in.percents.cend() || it->empty())
        return std::nullopt;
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
    ClientPass(const MarginPassInput& in, const MarginPassSettings& s, const PassOptions& o, ClientBook& book)
        : m_in(in)
        , m_s(s)
        , m_o(o)
        , m_book(book)
        , m_inPartyMaster(in.clients.contains(book.client))
    {
        if (m_inPartyMaster)
            m_clientPercent = in.clients.value(book.client).exposurePercent;
    }

    // One row per symbol and exchange, then the pair benefits.
    void run(const MarginPassHooks& hooks, std::vector<SymbolMarginRow>& out)
    {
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
                m_rows.push_back(symbolMargin(positions));
        }
        if (hooks.step)
            hooks.step(QStringLiteral("19"));
        for (const BenefitPair& pair : m_o.pairs)
            MarkMarginBen(m_book.positions, m_rows, pair, m_o.factor);
        for (const BenefitPair& pair : m_o.pairs)
            AllocMarginBenQty(m_book.positions, pair);
        pairedLotsBenefit();
        out.insert(out.end(), std::make_move_iterator(m_rows.begin()), std::make_move_iterator(m_rows.end()));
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
            for (SymbolMarginRow& r : m_rows) {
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
                m_rows.push_back(placeholder);
            }
        }
    }

    const MarginPassInput& m_in;
    const MarginPassSettings& m_s;
    const PassOptions& m_o;
    ClientBook& m_book;
    const bool m_inPartyMaster;
    std::optional<double> m_clientPercent;
    std::vector<SymbolMarginRow> m_rows;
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

// The connection-private tables the benefit marks travel through: NETPOS has
// no key, so its rows are marked by one set-based UPDATE per mark, joined on
// the keys the pair benefit addresses them by.
void createMarkTables(Con3& con)
{
    con.exec("CREATE TEMPORARY TABLE IF NOT EXISTS MARGIN_FLAGS (CODE VARCHAR(15) NOT NULL, "
             "SYMBOL VARCHAR(20) NOT NULL, PRIMARY KEY (CODE, SYMBOL))");
    con.exec("CREATE TEMPORARY TABLE IF NOT EXISTS MARGIN_LOTS (CODE VARCHAR(15) NOT NULL, "
             "SYMBOL VARCHAR(20) NOT NULL, EXPIRYDATE DATE NOT NULL, LOTSIGN INTEGER NOT NULL, MGN_QTY NUMERIC, "
             "PRIMARY KEY (CODE, SYMBOL, EXPIRYDATE, LOTSIGN))");
    con.exec("DELETE FROM MARGIN_FLAGS");
    con.exec("DELETE FROM MARGIN_LOTS");
}

// BEN_FLAG on the client's rows of a symbol (every exchange); MGN_QTY on the
// client's MCX rows of a symbol and expiry whose lots have one sign (they all
// carry the same placed lots).
void writeBenefitMarks(Con3& con, const std::vector<Position>& positions)
{
    std::set<std::pair<QString, QString>> flagged;
    std::map<std::tuple<QString, QString, QDate, int>, double> placed;
    for (const Position& p : positions) {
        if (p.benFlag)
            flagged.insert({p.client, p.symbol});
        if (p.exchange == kMcx && p.mgnQty && p.expiry.isValid())
            placed[{p.client, p.symbol, p.expiry, p.mktLot > 0 ? 1 : (p.mktLot < 0 ? -1 : 0)}] = *p.mgnQty;
    }
    if (flagged.empty() && placed.empty())
        return;
    createMarkTables(con);
    if (!flagged.empty()) {
        const std::vector<std::pair<QString, QString>> rows(flagged.begin(), flagged.end());
        insertRows(con, "MARGIN_FLAGS", {"CODE", "SYMBOL"}, static_cast<qint64>(rows.size()),
                   [&rows](qint64 i, QVariantList& v) { v << rows[size_t(i)].first << rows[size_t(i)].second; });
        con.exec("UPDATE NETPOS SET BEN_FLAG = 'Y' WHERE EXISTS (SELECT 1 FROM MARGIN_FLAGS f "
                 "WHERE f.CODE = NETPOS.CODE AND f.SYMBOL = NETPOS.SYMBOL)");
    }
    if (!placed.empty()) {
        const std::vector<std::pair<std::tuple<QString, QString, QDate, int>, double>> rows(placed.begin(),
                                                                                            placed.end());
        insertRows(con, "MARGIN_LOTS", {"CODE", "SYMBOL", "EXPIRYDATE", "LOTSIGN", "MGN_QTY"},
                   static_cast<qint64>(rows.size()), [&rows](qint64 i, QVariantList& v) {
                       const auto& [key, qty] = rows[size_t(i)];
                       v << std::get<0>(key) << std::get<1>(key) << std::get<2>(key) << std::get<3>(key) << qty;
                   });
        const QString match = "FROM MARGIN_LOTS q WHERE q.CODE = NETPOS.CODE AND q.SYMBOL = NETPOS.SYMBOL "
                              "AND q.EXPIRYDATE = NETPOS.EXPIRYDATE AND q.LOTSIGN = "
                              "(CASE WHEN NETPOS.MKTLOT > 0 THEN 1 WHEN NETPOS.MKTLOT < 0 THEN -1 ELSE 0 END)";
        con.exec("UPDATE NETPOS SET MGN_QTY = (SELECT q.MGN_QTY " + match + ") WHERE EXCHANGE = 'MCX' AND EXISTS "
                 "(SELECT 1 " + match + ")");
    }
}

} // namespace

// SYMBOLMARGIN replaced whole and NETPOS's benefit marks written, in one
// transaction: a failure leaves both as they were.
void WriteMarginPass(Con3& con, const MarginPassOutput& out, bool resetMarks)
{
    Transaction tx(con);
    // Emptied inside the transaction: two desks passing at once leave one set of rows.
    con.truncateTable(QStringLiteral("SYMBOLMARGIN"));
    insertRows(con, QStringLiteral("SYMBOLMARGIN"),
               {"CLIENTCD", "SYMBOL", "SPAN", "MTMVALUE", "EXCHANGE", "ADDMARGIN", "SPAN_BEN"},
               static_cast<qint64>(out.rows.size()), [&out](qint64 i, QVariantList& v) {
                   const SymbolMarginRow& r = out.rows[static_cast<size_t>(i)];
                   const QVariant none(QMetaType::fromType<double>());
                   v << r.client << r.symbol << r.span << r.mtmValue << r.exchange
                     << (r.addMargin ? QVariant(*r.addMargin) : none) << (r.spanBen ? QVariant(*r.spanBen) : none);
               });

    if (resetMarks)
        con.exec("UPDATE NETPOS SET BEN_FLAG = 'N', MGN_QTY = NULL WHERE BEN_FLAG = 'Y' OR MGN_QTY IS NOT NULL");
    writeBenefitMarks(con, out.positions);
    tx.commit();
}

MarginPassOutput ComputeMarginPass(MarginPassInput input, const MarginPassSettings& settings,
                                   const MarginPassHooks& hooks)
{
    const PassOptions options = optionsOf(settings, input.pairs);
    std::vector<ClientBook> books = booksOf(input);

    MarginPassOutput out;
    out.notices = options.notices;
    for (ClientBook& book : books) {
        if (isVisited(book.client, settings, input.clients))
            ClientPass(input, settings, options, book).run(hooks, out.rows);
    }
    if (settings.ncdexSpread == QLatin1String("Y")) {
        addCalendarSpreadRows(books, input, settings, kNcdex, out.rows);
        addCalendarSpreadRows(books, input, settings, kMcx, out.rows);
    }
    for (ClientBook& book : books)
        out.positions.insert(out.positions.end(), std::make_move_iterator(book.positions.begin()),
                             std::make_move_iterator(book.positions.end()));
    return out;
}

MarginPassResult RunMarginPass(Con3& con, const MarginPassSettings& settings, const MarginPassHooks& hooks)
{
    if (hooks.step)
        hooks.step(QStringLiteral("13"));
    // Settings first: a bad one fails before anything is read or written.
    optionsOf(settings, {});
    MarginPassInput input =
        LoadMarginPassInput(con, settings.workDate, settings.ncdexSpread == QLatin1String("Y"));
    const bool resetMarks = input.positionsMarked;
    const MarginPassOutput out = ComputeMarginPass(std::move(input), settings, hooks);
    if (hooks.step)
        hooks.step(QStringLiteral("15"));
    WriteMarginPass(con, out, resetMarks);
    return {static_cast<qint64>(out.rows.size()), out.notices};
}

} // namespace margin
