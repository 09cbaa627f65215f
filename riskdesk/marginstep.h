#pragma once
#include "riskdesk/edition.h"

#include <QDate>
#include <QString>
#include <functional>

class Con3;

// What the margin pass needs of the refresh cycle: the working date, the
// window's near-expiry boxes and client filters, and the settings its margin
// functions read.
struct MarginPassInput {
    QDate workDate;
    QString mcxNearExpiry;          // Text6, dd-mm-yyyy or empty
    QString ncdexNearExpiry;        // Text7
    QString clientCode;             // Text2: only this client when not empty
    QString group;                  // Text11: only the clients of this group when not empty
    bool considerSpreadBenefit = true; // Check6
    QString ExpoMarginMode;
    QString NcdexSpread;
    QString DivideBy;
    QString MultiplyBy;
    Edition edition;
};

struct MarginPassHooks {
    std::function<void(const QString& stepNo)> onStep;    // "8", "13" ... "19"
    std::function<void(const QString& client)> onClient;  // once per client and exchange
};

// The margin pass: replaces every row of SYMBOLMARGIN by the margins of the
// positions in NETPOS (SPAN, exposure, additional margin, pair benefits and,
// with NcdexSpread "Y", the calendar-spread rows), in one transaction of its
// own, so that no desk ever reads a half-written table. Throws DbError.
void runMarginPass(Con3& con, const MarginPassInput& input, const MarginPassHooks& hooks);
