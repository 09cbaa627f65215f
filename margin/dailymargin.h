#pragma once
#include <QDate>
#include <QString>

namespace margin {

// The rates of a DLYMGN row that the calendar-spread rows read, in percent of
// the position value; NULL rates as 0.
struct DailyMargin {
    QString exchange;
    QString symbol;
    QDate expiry;
    double initMargin = 0;
    double expMargin = 0;
};

} // namespace margin
