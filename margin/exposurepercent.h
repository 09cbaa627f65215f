#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace margin {

// One COMTMPER row: the exposure-margin percentage of an instrument, per
// expiry on rows of the MCX percentage file.
struct ExposurePercent {
    qint64 id = 0;                    // ROW_ID
    QString instrument;
    std::optional<double> lotSize;
    std::optional<double> percent;    // MTMVALPER
    QString exchange;                 // empty for NULL
    QDate expiry;                     // invalid for NULL
};

} // namespace margin
