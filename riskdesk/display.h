#pragma once
#include "foundation/gridrows.h"
#include "prices/rates/liverates.h"
#include "riskdesk/clientgrid.h"
#include "riskdesk/depositstrip.h"
#include "foundation/context/edition.h"
#include "riskdesk/marginexceeded.h"
#include "riskdesk/tradestatus.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class Con3;
class ReadHelpers;

// What the window's display reads, as its boxes stand when the display runs.
struct DisplayRequest {
    ClientGridQuery grid;  // the client grid's order boxes and branch column
    int gridColumns = 0;   // the client grid's columns
    QDate workDate;        // the live rates' day
    QString rateSearch;    // the live rates' search box
    Edition edition;
};

// Everything the display shows, read at once from the stored tables so that
// the window only has to put it up.
struct DisplayData {
    DisplayRequest request;                            // what it was read for
    GridRows clients;                                  // the client grid
    std::vector<prices::rates::LiveRate> liveRates;
    std::array<ExchangeTradeStatus, 3> tradeStatus{};
    QString firstClient;                               // the drill-down's client: the grid's first
    GridRows positions;                                // its positions and margins
    GridRows margins;
    DepositStripFigures depositStrip;
    bool expiryAlert = false;                          // a stored trade expires on an alert date
    MarginExceeded exceeded;
};

// Reads the display. `onStep` hears "22" before the client grid and "23"
// before the rest, the steps the cycle's error box names. A trade status
// read already (`tradeStatus`) is taken as it is. With `side`, what does not
// depend on the grid (the deposit strip, the expiry alert, the exceeded
// list) is read at once on its helpers' connections, and the drill-down too
// when they are more than three. Throws DbError.
DisplayData ReadDisplay(Con3& con, const DisplayRequest& request,
                        const std::function<void(const char* stepNo)>& onStep = {},
                        const std::optional<std::array<ExchangeTradeStatus, 3>>& tradeStatus = std::nullopt,
                        ReadHelpers* side = nullptr);
