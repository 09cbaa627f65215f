#pragma once
#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

class Con3;

// The prices stored for the working date, whoever wrote them, as the
// "Live Rates" tab lists them.
namespace prices::rates {

struct LiveRate {
    QString exchange;
    QString symbol;     // the contract name less its first 6 and last 9 characters
    QString optionType; // "FF" where none is stored
    double strike = 0;  // 0 where none is stored
    QDate expiry;
    QVariant rate;      // as stored; NULL for none
};

// Ordered by symbol, then exchange. A search text keeps the symbols that
// begin with it in upper case; its % and _ match as SQL patterns do.
std::vector<LiveRate> liveRates(Con3& con, const QDate& workDate, const QString& search);

} // namespace prices::rates
