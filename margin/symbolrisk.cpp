/*
 * Sorts a symbol's rows once, at construction, so that later look-ups by index type and month are
 * binary searches over a key array running parallel to the rows. The spread-rate and
 * physical-price rows are picked in reading order before the sort and remembered as indexes, which
 * stay right when the object is copied, as pointers would not. Spans and pointers handed out refer
 * to the object's own rows and last no longer than it does.
 */
#include "margin/symbolrisk.h"

#include <algorithm>
#include <numeric>

namespace margin {
namespace {

// The type code fills the upper 32 bits and the month the lower ones, so keys order by type first:
// type 1 with month value 5 gives 4294967301. A negative month would overwrite the type bits.
qint64 sortKey(qint64 typeCode, int month)
{
    return typeCode << 32 | qint64(month);
}

} // namespace

// Index types as numbers: FUT and OPT, which every reader asks for, then any
// other the rows carry; -1 for one they do not.
qint64 SymbolRisk::typeCode(QStringView indexType) const
{
    if (indexType == QLatin1String("FUT"))
        return 1;
    if (indexType == QLatin1String("OPT"))
        return 2;
    for (size_t i = 0; i < m_otherTypes.size(); ++i) {
        if (m_otherTypes[i] == indexType)
            return 3 + qint64(i);
    }
    return -1;
}

SymbolRisk::SymbolRisk(std::vector<RiskRow> rows)
{
    // The other types must be gathered before the keys are built, since typeCode numbers them by
    // their place in this list, from 3 on.
    for (const RiskRow& r : rows) {
        if (r.indexType != QLatin1String("FUT") && r.indexType != QLatin1String("OPT")
            && std::find(m_otherTypes.begin(), m_otherTypes.end(), r.indexType) == m_otherTypes.end())
            m_otherTypes.push_back(r.indexType);
    }
    std::vector<qint64> keys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys[i] = sortKey(typeCode(rows[i].indexType), monthKey(rows[i].expiry));
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Stability keeps rows with equal keys in reading order, which inMonth and the "first row"
    // look-ups depend on.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
    // The first row of each kind in the order read.
    int optSpread = -1;
    int futSpread = -1;
    int physical = -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const RiskRow& r = rows[i];
        if (r.instrumentType == QLatin1String("S") && r.spreadVal != 0) {
            if (r.indexType == QLatin1String("OPT") && optSpread < 0)
                optSpread = i;
            if (r.indexType == QLatin1String("FUT") && futSpread < 0)
                futSpread = i;
        }
        if (physical < 0 && r.instrumentType == QLatin1String("C") && r.indexType == QLatin1String("OPT")
            && !r.expiry.isValid() && r.priceIsNonZero())
            physical = i;
    }
    m_rows.reserve(rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // Turns a reading index into a sorted one: with order {2, 0, 1}, a futures spread row read
        // at 0 ends at 1. The row is moved out below, so its fields must not be read from the
        // input afterwards.
        const int from = order[i];
        if (from == optSpread)
            m_optSpread = static_cast<int>(i);
        if (from == futSpread)
            m_futSpread = static_cast<int>(i);
        if (from == physical)
            m_physical = static_cast<int>(i);
        m_rows.push_back(std::move(rows[from]));
        m_keys.push_back(keys[from]);
    }
}

std::span<const RiskRow> SymbolRisk::inMonth(QStringView indexType, const QDate& expiry) const
{
    const qint64 type = typeCode(indexType);
    // An invalid expiry or an index type that no row carries gives an empty span, so callers can
    // loop without a check.
    if (!expiry.isValid() || type < 0)
        return {};
    const auto range = std::equal_range(m_keys.begin(), m_keys.end(), sortKey(type, monthKey(expiry)));
    return {m_rows.begin() + (range.first - m_keys.begin()), m_rows.begin() + (range.second - m_keys.begin())};
}

const RiskRow* SymbolRisk::spreadRateRow(QStringView indexType) const
{
    if (indexType == QLatin1String("OPT"))
        return rowAt(m_optSpread);
    if (indexType == QLatin1String("FUT"))
        return rowAt(m_futSpread);
    return nullptr;
}

const RiskRow* SymbolRisk::futuresPriceRow(const QDate& expiry) const
{
    for (const RiskRow& r : inMonth(u"FUT", expiry)) {
        if (r.instrumentType == QLatin1String("C") && r.priceIsNonZero())
            return &r;
    }
    return nullptr;
}

const RiskRow* SymbolRisk::physicalPriceRow() const
{
    return rowAt(m_physical);
}

const SymbolRisk& riskOf(const RiskTable& table, const QString& symbol)
{
    // One shared empty object answers for missing symbols, so the returned reference stays valid
    // after the call.
    static const SymbolRisk none;
    const auto it = table.constFind(symbol);
    return it == table.cend() ? none : *it;
}

} // namespace margin
