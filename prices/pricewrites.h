#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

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

} // namespace prices
