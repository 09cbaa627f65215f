#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

class Con3;

// The rate readers' writes to CODAILYPRICE. The table keeps one row per date
// and price identity: exchange, contract name, strike (empty read as 0) and,
// for an option (a name not beginning with "FUT"), option type; the position
// build finds a price by the same five values.
namespace prices::rates {

inline const QString kPriceTableLock = QStringLiteral("CODAILYPRICE");

struct PriceRow {
    QString exchange;
    QString contractName;
    double strike = 0;
    QString optionType;
    QVariant price; // NULL for a contract listed without a rate
    QDate expiry;   // invalid: left empty
};

// One text per price identity (above).
QString priceIdentity(const QString& exchange, const QString& contractName, double strike,
                      const QString& optionType);

// Inserts the rows for `date` in the caller's transaction.
void insertPrices(Con3& con, const QDate& date, const std::vector<PriceRow>& rows);

} // namespace prices::rates
