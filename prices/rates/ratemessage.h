#pragma once
#include <QList>
#include <QString>
#include <functional>

// What a rate reader has to tell the desk without ending the refresh: a box
// the cycle shows, then it goes on.
namespace prices::rates {

struct RateMessage {
    QString title; // "Error" for a failure, "Information" for a notice
    QString text;
    bool operator==(const RateMessage&) const = default;
};

using RateMessages = QList<RateMessage>;

// Told the refresh step under way ("3", "3.1" ...), for the cycle's error box.
using StepHook = std::function<void(const QString& stepNo)>;

} // namespace prices::rates
