#pragma once
#include <QString>
#include <optional>

namespace margin {

// One SYMBOLMARGIN row: a client's margin in a symbol on an exchange. Amounts
// are kept as the table stores them, to two decimals.
struct SymbolMarginRow {
    QString client;                   // CLIENTCD
    QString symbol;
    QString exchange;
    double span = 0;
    double mtmValue = 0;              // the exposure margin
    std::optional<double> addMargin;
    std::optional<double> spanBen;
};

} // namespace margin
