#pragma once
#include "prices/rates/ratemessage.h"

#include <QDate>
#include <QString>
#include <functional>

class Con3;

namespace prices::rates {

class LiveRateWorkbook;

// What the refresh cycle's rate step reads of the settings and the window,
// as plain values ("Y"/"N" settings as the settings loader holds them).
struct RateSettings {
    QString McxEnabled;
    QString NcdexEnabled;
    QString TavroEnabled;
    QString BroadcastRates;
    QString McxPriceMode; // "N" rate workbook, "Y" live-rate workbook, "I" none (or the cnew copy)
    QString McxPriceFile;
    QString NcdexPriceFile;
    QString TavroPriceFile;
    QDate WorkDate;
    bool keldan = false;           // the company name begins with "KELDAN"
    bool ignoreImports = false;    // "Ignore Imports" ticked
    bool broadcastReading = false; // the feeder was started from "Broad Cast Read"
    bool copyCnew = false;         // "Copy CNEW" ticked
};

struct RateHooks {
    StepHook onStep;                                   // "3", "3.1".., "4"
    std::function<void(const RateMessage&)> onMessage; // a box to show; the step goes on
    std::function<void()> clearMarginStatus;           // before each broadcast read
    std::function<void()> copyCnewPrices;              // price mode "I" with "Copy CNEW"
};

// The refresh cycle's rate step: the MCX rates ("3") from the broadcast
// table, the rate workbook or the live-rate workbook as the settings choose,
// then ("4") the NCDEX rates from their workbook or the broadcast table and
// the platform's rate sheet. With "Ignore Imports" ticked only one firm's MCX
// broadcast read runs. Readers report through onMessage and the step goes
// on; a row a reader cannot take throws DbError, which ends the cycle with
// the step number last given to onStep.
void ImportRates(Con3& con, const RateSettings& settings, LiveRateWorkbook& liveWorkbook, const RateHooks& hooks);

} // namespace prices::rates
