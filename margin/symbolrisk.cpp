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

bool keyLess(const RiskRow& a, QStringView indexType, int month)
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
        const int from = order[i];
        if (from == optSpread)
            m_optSpread = static_cast<int>(i);
        if (from == futSpread)
            m_futSpread = static_cast<int>(i);
        if (from == physical)
            m_physical = static_cast<int>(i);
        m_rows.push_back(std::move(rows[from]));
    }
}

std::span<const RiskRow> SymbolRisk::inMonth(QStringView indexType, const QDate& expiry) const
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
    static const SymbolRisk none;
    const auto it = table.constFind(symbol);
    return it == table.cend() ? none : *it;
}

} // namespace margin
