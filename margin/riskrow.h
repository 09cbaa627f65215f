#pragma once
#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace margin {

// One row of REPCAT$_PARAM_FILE or REPCAT$_PARAM_FILE_NCDEX. The kind of row
// (price, risk array, option series, spread rate...) is told by
// INSTRUMENT_TYPE, INDEXTYPE and PRICE; see SymbolRisk for the look-ups.
struct RiskRow {
    QString exchange;
    QString instrumentType;           // "C", "S", or empty (NULL)
    QString symbol;
    QString indexType;                // "FUT", "OPT"
    std::optional<double> price;      // NULL is neither 0 nor non-zero
    QDate expiry;                     // EXPDATE; invalid for NULL
    std::array<double, 16> scenarios{}; // PARA01..PARA16, NULL as 0
    double spreadVal = 0;
    double delta = 0;
    std::optional<double> strike;
    QString callPut;                  // CALLPUTFLAG; empty for NULL

    bool priceIsZero() const { return price && *price == 0; }
    bool priceIsNonZero() const { return price && *price != 0; }
    QString callPutOrF() const { return callPut.isEmpty() ? QStringLiteral("F") : callPut; }
};

} // namespace margin
