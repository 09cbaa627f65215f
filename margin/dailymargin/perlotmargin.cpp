/*
 * Works out per-lot margin figures by joining rows of three tables in memory. perLotMargins loads
 * percentages, physical prices and contract months into hashes keyed by symbol, or by symbol and
 * month, then adds the sixteen scenarios of each matching futures row into the group that shares
 * its symbol, lot size, price, percentage and multiplier. Once all rows are in, figures turns each
 * group's sums into the report's values. An empty database value travels as an empty optional, so
 * a figure that needs it stays empty instead of becoming 0.
 */
#include "margin/dailymargin/perlotmargin.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"

#include <QHash>
#include <array>
#include <map>
#include <tuple>

namespace dailymargin {

namespace {

constexpr int kScenarios = 16;

std::optional<double> optionalNumber(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

struct PercentRow {
    std::optional<double> lotSize;
    std::optional<double> percent; // x as the report takes it
};

struct FuturesRow {
    QString symbol;
    QDate expiry;
    std::array<std::optional<double>, kScenarios> scenario;
};

// Numbers the months consecutively, so the same month of two years differs: March 2024 gives 2024
// * 12 + 3 = 24291, March 2025 gives 24303.
int monthKey(const QDate& d)
{
    return d.year() * 12 + d.month();
}

// The separator character keeps symbol and month number from running together when a symbol ends
// in digits. Contracts are stored and looked up through this one function, so both sides build the
// same key.
QString monthOfSymbol(const QString& symbol, const QDate& d)
{
    return symbol + QLatin1Char('\x1f') + QString::number(monthKey(d));
}

QHash<QString, std::vector<PercentRow>> readPercents(Con3& con, PerLotReport report)
{
    QHash<QString, std::vector<PercentRow>> out;
    QSqlQuery q = con.exec(QStringLiteral("SELECT INSTRUMENT, LOTSIZE, MTMVALPER, EXCHANGE FROM COMTMPER "
                                          "WHERE INSTRUMENT IS NOT NULL"));
    while (q.next()) {
        // In the MCX report a row of another exchange is kept with 0 percent rather than dropped,
        // so its group still appears.
        PercentRow row{optionalNumber(q.value(1)), optionalNumber(q.value(2))};
        // The MCX report counts only the MCX percentage file's rows.
        if (report == PerLotReport::Mcx && q.value(3).toString() != QLatin1String("MCX"))
            row.percent = 0.0;
        out[q.value(0).toString()].push_back(row);
    }
    return out;
}

std::vector<FuturesRow> readFutures(Con3& con, const QString& table)
{
    // These two columns must stay in front: the reading loop below takes scenario k from position
    // 2 + k.
    QStringList columns{QStringLiteral("SYMBOL"), QStringLiteral("EXPDATE")};
    // The number is padded to two digits: k = 1 gives PARA01 and k = 16 gives PARA16.
    for (int k = 1; k <= kScenarios; ++k)
        columns << QStringLiteral("PARA%1").arg(k, 2, 10, QLatin1Char('0'));
    QSqlQuery q = con.exec(QStringLiteral("SELECT %1 FROM %2 WHERE INDEXTYPE = 'FUT' AND INSTRUMENT_TYPE IS NOT NULL "
                                          "AND EXPDATE IS NOT NULL")
                               .arg(columns.join(QStringLiteral(", ")), table));
    std::vector<FuturesRow> out;
    while (q.next()) {
        FuturesRow row{q.value(0).toString(), Con3::toDate(q.value(1)), {}};
        for (int k = 0; k < kScenarios; ++k)
            row.scenario[k] = optionalNumber(q.value(2 + k));
        out.push_back(std::move(row));
    }
    return out;
}

// The symbol's physical rows: options kind, no expiry, a price.
QHash<QString, std::vector<double>> readPhysicalPrices(Con3& con, const QString& table)
{
    QHash<QString, std::vector<double>> out;
    // A table name cannot be a bound parameter, so it goes into the text; perLotMargins passes one
    // of two fixed names. COALESCE drops a NULL price together with a 0 one.
    QSqlQuery q = con.exec(QStringLiteral("SELECT SYMBOL, PRICE FROM %1 WHERE INDEXTYPE = 'OPT' AND EXPDATE IS NULL "
                                          "AND COALESCE(PRICE, 0) <> 0")
                               .arg(table));
    while (q.next())
        out[q.value(0).toString()].push_back(q.value(1).toDouble());
    return out;
}

// The multipliers of the exchange's contracts by symbol and expiry month.
QHash<QString, std::vector<std::optional<double>>> readContractMonths(Con3& con, const QString& exchange)
{
    QHash<QString, std::vector<std::optional<double>>> out;
    QSqlQuery q = con.exec(QStringLiteral("SELECT SYMBOL, EXPIRYDATE, COMULTIPLIER FROM COCONTRACTS "
                                          "WHERE EXCHANGE = ? AND EXPIRYDATE IS NOT NULL AND SYMBOL IS NOT NULL"),
                           {exchange});
    while (q.next())
        out[monthOfSymbol(q.value(0).toString(), Con3::toDate(q.value(1)))].push_back(optionalNumber(q.value(2)));
    return out;
}

using GroupKey = std::tuple<QString, std::optional<double>, double, std::optional<double>, std::optional<double>>;

// Running totals of one group. A sum stays empty until a row brings a value for its scenario, and
// the expiry stays invalid until the first row arrives.
struct GroupSums {
    QDate expiry;
    std::array<std::optional<double>, kScenarios> sums;
};

void addRow(GroupSums& g, const FuturesRow& r, const std::optional<double>& lotSize)
{
    if (!g.expiry.isValid() || r.expiry < g.expiry)
        g.expiry = r.expiry;
    // The expiry above counts even without a lot size; only the sums are skipped, which leaves the
    // group without a span.
    if (!lotSize)
        return;
    // With lot size 10, a scenario of 3 in one month and 4 in the next sums to 30 and then 70.
    for (int k = 0; k < kScenarios; ++k) {
        if (r.scenario[k])
            g.sums[k] = g.sums[k].value_or(0.0) + *lotSize * *r.scenario[k];
    }
}

bool nonZero(const std::optional<double>& v)
{
    return v && *v != 0;
}

// For L = 10, p = 200, m = 1, x = 5 and a largest sum of 1500: the span is 1500 / 2000 = 75
// percent, the exposure 2000 * 5 / 100 = 100, the total margin 1600, the total percentage 80 and
// the margin per unit 160.
PerLotGroup figures(const GroupKey& key, const GroupSums& sums)
{
    PerLotGroup g;
    // The order here must match the order of GroupKey's elements; lot size, percentage and
    // multiplier share one type, so the compiler would not notice a swap.
    std::tie(g.symbol, g.lotSize, g.price, g.percent, g.multiplier) = key;
    g.expiry = sums.expiry;
    // The search starts from empty, not from 0, so a group with only negative sums gets a negative
    // span.
    for (const std::optional<double>& s : sums.sums) {
        if (s && (!g.span || *s > *g.span))
            g.span = s;
    }
    const auto& L = g.lotSize;
    const auto& m = g.multiplier;
    const auto& x = g.percent;
    const double p = g.price;
    if (g.span && nonZero(L) && nonZero(m) && p != 0)
        g.spanPercent = rounding::halfToEven(*g.span / (*m * p * *L) * 100.0, 2);
    if (m && L && x)
        g.exposure = rounding::halfToEven(*m * *L * p * *x / 100.0, 2);
    if (g.span && g.exposure)
        g.totalMargin = *g.span + *g.exposure;
    if (x && g.spanPercent)
        g.totalPercent = *x + *g.spanPercent;
    if (g.totalMargin && nonZero(L))
        g.perUnit = *g.totalMargin / *L;
    return g;
}

} // namespace

PerLotReport perLotReportFor(const QString& exchange)
{
    return exchange == QLatin1String("MCX") ? PerLotReport::Mcx : PerLotReport::Ncdex;
}

std::vector<PerLotGroup> perLotMargins(Con3& con, PerLotReport report)
{
    const bool mcx = report == PerLotReport::Mcx;
    const QString table = mcx ? QStringLiteral("REPCAT$_PARAM_FILE") : QStringLiteral("REPCAT$_PARAM_FILE_NCDEX");
    const auto percents = readPercents(con, report);
    const auto prices = readPhysicalPrices(con, table);
    const auto contracts = readContractMonths(con, mcx ? QStringLiteral("MCX") : QStringLiteral("NCDEX"));

    // Every futures row joins each percentage row of its symbol, each
    // physical price and each contract of its month, as the tables'
    // join gives them; the groups sum what they receive.
    std::map<GroupKey, GroupSums> groups;
    for (const FuturesRow& r : readFutures(con, table)) {
        const auto c = percents.constFind(r.symbol);
        const auto p = prices.constFind(r.symbol);
        const auto months = contracts.constFind(monthOfSymbol(r.symbol, r.expiry));
        // A row without a match in any one of the three hashes is dropped, as an inner join would
        // do.
        if (c == percents.cend() || p == prices.cend() || months == contracts.cend())
            continue;
        for (const PercentRow& percent : *c) {
            for (const double price : *p) {
                for (const std::optional<double>& multiplier : *months) {
                    const GroupKey key{r.symbol, percent.lotSize, price, percent.percent, multiplier};
                    // Repeated values lead to the same key: two contracts of one month with equal
                    // multipliers add the row twice, as grouping a joined result would.
                    addRow(groups[key], r, percent.lotSize);
                }
            }
        }
    }

    std::vector<PerLotGroup> out;
    // The map sorts by symbol first, so a symbol's groups are neighbours and comparing with the
    // last one kept is enough. Lot size comes next, and an empty optional sorts before any number.
    for (const auto& [key, sums] : groups) {
        // The NCDEX report shows one group per symbol: the first.
        if (!mcx && !out.empty() && out.back().symbol == std::get<0>(key))
            continue;
        out.push_back(figures(key, sums));
    }
    return out;
}

} // namespace dailymargin
