#pragma once
#include <QDate>

#include <algorithm>
#include <utility>
#include <vector>

namespace margin {

// Signed lots or quantities per expiry date; a client holds few expiries of
// a symbol, so a short list beats a map.
class ExpirySums {
public:
    void add(const QDate& expiry, double amount)
    {
        const auto it = std::find_if(m_sums.begin(), m_sums.end(), [&](const auto& s) { return s.first == expiry; });
        if (it == m_sums.end())
            m_sums.emplace_back(expiry, amount);
        else
            it->second += amount;
    }

    // What a calendar spread offsets: the smaller of the short side (Σ|net|
    // over expiries net short) and the long side.
    double smallerSide() const
    {
        double shortSide = 0;
        double longSide = 0;
        for (const auto& s : m_sums) {
            if (s.second < 0)
                shortSide -= s.second;
            else if (s.second > 0)
                longSide += s.second;
        }
        return std::min(shortSide, longSide);
    }

private:
    std::vector<std::pair<QDate, double>> m_sums;
};

// Distinct dates, counted up to what the caller needs to know.
class DistinctDates {
public:
    void add(const QDate& date)
    {
        if (date.isValid() && std::find(m_dates.begin(), m_dates.end(), date) == m_dates.end())
            m_dates.push_back(date);
    }
    size_t size() const { return m_dates.size(); }

private:
    std::vector<QDate> m_dates;
};

} // namespace margin
