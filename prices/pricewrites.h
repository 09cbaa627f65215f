#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class ColumnFit;
class Con3;

// Rows the rate readers add to CODAILYPRICE. The table keeps one row per
// date and price identity (pricelookup.h); callers hold kPriceTableLock
// (writelocks.h) while they write.
namespace prices {

struct PriceRow {
    QString exchange;
    QString contractName;
    double strike = 0;
    QString optionType;
    QVariant price; // NULL for a contract listed without a rate
    QDate expiry;   // invalid: left empty
};

// Inserts the rows for `date` in the caller's transaction.
void insertPrices(Con3& con, const QDate& date, const std::vector<PriceRow>& rows);

// What keeps the row out of CODAILYPRICE as it stands (`fit` of that table):
// a text, number or date its column cannot hold, named with the column; or
// nothing. The readers check every row before they write any.
std::optional<QString> priceRowProblem(const ColumnFit& fit, const PriceRow& row);

} // namespace prices
