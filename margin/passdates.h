#pragma once
#include <QDate>
#include <optional>

namespace margin {

// The dates every margin function works against: the working (trade) date and
// the exchange's near expiry, whose positions form an expiry group of their own.
struct PassDates {
    QDate tradeDate;
    std::optional<QDate> nearExpiry;

    bool isNear(const QDate& expiry) const { return nearExpiry && expiry.isValid() && expiry == *nearExpiry; }
};

} // namespace margin
