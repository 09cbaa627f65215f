#include "margin/symbolrisk.h"

#include <algorithm>
#include <numeric>

namespace margin {
namespace {

// Year and month as one number; 0 for rows without an expiry.
int monthKey(const QDate& d)
{
    return d.isValid() ? d.year() * 12 + d.month() : 0;
}

bool keyLess(const RiskRow& a, const QString& indexType, int month)
{
    const int c = a.indexType.compare(indexType);
    return c < 0 || (c == 0 && monthKey(a.expiry) < month);
}

} // namespace

SymbolRisk::SymbolRisk(std::vector<RiskRow> rows)
{
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&rows](int a, int b) {
        const int c = rows[a].indexType.compare(rows[b].indexType);
        return c < 0 || (c == 0 && monthKey(rows[a].expiry) < monthKey(rows[b].expiry));
    });
    m_rows.reserve(rows.size());
    m_readOrder.resize(rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        m_readOrder[order[i]] = static_cast<int>(i);
        m_rows.push_back(std::move(rows[order[i]]));
    }
}

std::span<const RiskRow> SymbolRisk::inMonth(const QString& indexType, const QDate& expiry) const
{
    if (!expiry.isValid())
        return {};
    const int month = monthKey(expiry);
    const auto first = std::lower_bound(m_rows.begin(), m_rows.end(), 0, [&](const RiskRow& r, int) {
        return keyLess(r, indexType, month);
    });
    auto last = first;
    while (last != m_rows.end() && last->indexType == indexType && monthKey(last->expiry) == month)
        ++last;
    return {first, last};
}

const RiskRow* SymbolRisk::spreadRateRow(const QString& indexType) const
{
    for (int i : m_readOrder) {
        const RiskRow& r = m_rows[i];
        if (r.instrumentType == QLatin1String("S") && r.indexType == indexType && r.spreadVal != 0)
            return &r;
    }
    return nullptr;
}

const RiskRow* SymbolRisk::futuresPriceRow(const QDate& expiry) const
{
    for (const RiskRow& r : inMonth(QStringLiteral("FUT"), expiry)) {
        if (r.instrumentType == QLatin1String("C") && r.priceIsNonZero())
            return &r;
    }
    return nullptr;
}

const RiskRow* SymbolRisk::physicalPriceRow() const
{
    for (int i : m_readOrder) {
        const RiskRow& r = m_rows[i];
        if (r.instrumentType == QLatin1String("C") && r.indexType == QLatin1String("OPT") && !r.expiry.isValid()
            && r.priceIsNonZero())
            return &r;
    }
    return nullptr;
}

const SymbolRisk& riskOf(const RiskTable& table, const QString& symbol)
{
    static const SymbolRisk none;
    const auto it = table.constFind(symbol);
    return it == table.cend() ? none : *it;
}

} // namespace margin
