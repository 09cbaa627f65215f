#pragma once
#include "margin/position.h"
#include "margin/riskrow.h"

#include <QHash>
#include <span>
#include <vector>

namespace margin {

// The risk-parameter rows of one symbol from one exchange's table, kept in the
// order they were read (the "first row found" of the look-ups) and indexed by
// index type and expiry month, which every position-to-row match starts from.
class SymbolRisk {
public:
    SymbolRisk() = default;
    explicit SymbolRisk(std::vector<RiskRow> rows);

    const std::vector<RiskRow>& rows() const { return m_rows; }
    bool empty() const { return m_rows.empty(); }

    // Rows of `indexType` whose EXPDATE lies in the month of `expiry`, in the
    // order they were read.
    std::span<const RiskRow> inMonth(QStringView indexType, const QDate& expiry) const;

    // The first 'S' row of `indexType` with a non-zero SPREADVAL: the spread
    // rate ("OPT" on MCX, also the short-option minimum; "FUT" on NCDEX).
    const RiskRow* spreadRateRow(QStringView indexType) const;
    // The first 'C'/'FUT' row with a non-zero price in the month of `expiry`.
    const RiskRow* futuresPriceRow(const QDate& expiry) const;
    // The first 'C'/'OPT' row without expiry and with a non-zero price (the
    // physical price, underlying of the options).
    const RiskRow* physicalPriceRow() const;

private:
    qint64 typeCode(QStringView indexType) const;
    const RiskRow* rowAt(int index) const { return index < 0 ? nullptr : &m_rows[static_cast<size_t>(index)]; }

    std::vector<RiskRow> m_rows;     // sorted by (index type, month), stable
    std::vector<qint64> m_keys;      // the sort key of each row: index type and month
    std::vector<QString> m_otherTypes; // index types besides FUT and OPT
    int m_optSpread = -1;            // indexes into m_rows of the rows above
    int m_futSpread = -1;
    int m_physical = -1;
};

// The rows of one risk-parameter table by symbol.
using RiskTable = QHash<QString, SymbolRisk>;

// The symbol's rows, or none.
const SymbolRisk& riskOf(const RiskTable& table, const QString& symbol);

} // namespace margin
