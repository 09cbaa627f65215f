#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class Con3;

// What one lot of each futures symbol requires in margin under the risk
// parameters and exposure percentages stored now: the scan risk of one lot
// (the largest of the sixteen scenario sums, all futures months of the
// symbol with a contract in the contract master added together), the
// exposure margin of one lot, and their totals. Reads only.
namespace dailymargin {

enum class PerLotReport {
    Mcx,   // REPCAT$_PARAM_FILE; exposure percentages of the MCX percentage file
    Ncdex, // REPCAT$_PARAM_FILE_NCDEX; the first group of each symbol
};

// "MCX" gives the MCX report, any other exchange the NCDEX report.
PerLotReport perLotReportFor(const QString& exchange);

// One group of the report: a symbol with one lot size, price, exposure
// percentage and multiplier. A figure that depends on a value the tables
// leave empty (or on a lot size of 0 where it divides) stays empty.
struct PerLotGroup {
    QString symbol;
    QDate expiry;                       // the earliest futures expiry of the group
    std::optional<double> lotSize;      // L, COMTMPER.LOTSIZE
    double price = 0;                   // p, the symbol's physical price
    std::optional<double> percent;      // x, exposure-margin percentage
    std::optional<double> multiplier;   // m, COCONTRACTS.COMULTIPLIER
    std::optional<double> span;         // S, the largest scenario sum
    std::optional<double> spanPercent;  // S of the lot's value, rounded to 2 decimals
    std::optional<double> exposure;     // E, rounded to 2 decimals
    std::optional<double> totalMargin;  // S + E
    std::optional<double> totalPercent; // x + the rounded span percentage
    std::optional<double> perUnit;      // (S + E) / L
};

// The report's groups in symbol order. Throws DbError.
std::vector<PerLotGroup> perLotMargins(Con3& con, PerLotReport report);

} // namespace dailymargin
