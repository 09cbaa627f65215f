/*
 * Fills one DisplayData from the stored tables. The client grid comes first on the caller's
 * connection, because its first cell names the client whose positions and margins are read next.
 * With helpers, three reads that need no client overlap the grid; each task writes fields of its
 * own, so they share the result without a lock.
 */
#include "riskdesk/display.h"

#include "foundation/con3.h"
#include "foundation/readhelpers.h"
#include "riskdesk/drilldown.h"
#include "riskdesk/expiryalert.h"

DisplayData ReadDisplay(Con3& con, const DisplayRequest& request, const std::function<void(const char*)>& onStep,
                        const std::optional<std::array<ExchangeTradeStatus, 3>>& tradeStatus, ReadHelpers* side)
{
    const auto step = [&onStep](const char* stepNo) {
        if (onStep)
            onStep(stepNo);
    };
    DisplayData d;
    d.request = request;
    // The figures that need no client of the grid are read beside it, each
    // on a connection of its own where there are enough.
    const auto readApart = [&d, &request](Con3& c, int part) {
        switch (part) {
        case 0: d.depositStrip = ReadDepositStrip(c, request.edition); break;
        case 1: d.expiryAlert = ExpiryAlertRaised(c); break;
        default: d.exceeded = ReadMarginExceeded(c, request.edition); break;
        }
    };
    constexpr int kApartReads = 3;
    const auto readDrillDown = [&d](Con3& c) {
        d.positions = ReadClientPositions(c, d.firstClient, d.request.edition);
        d.margins = ReadClientMargins(c, d.firstClient);
    };
    ReadHelpers::Batch apart;
    if (side)
        apart = side->start(con.settings(), kApartReads, readApart);
    step("22");
    d.clients = ReadClientGrid(con, request.grid, request.gridColumns);
    step("23");
    d.firstClient = d.clients.at(0, 0).toString();
    // The drill-down goes to a connection to spare, not behind the reads.
    ReadHelpers::Batch drillDown;
    // The three reads above may hold three helpers, so only a fourth is sure to be free. With
    // exactly three, this thread reads the drill-down itself after the live rates.
    const bool drillBeside = side && side->count() > kApartReads;
    if (drillBeside)
        drillDown = side->start(con.settings(), 1, [&readDrillDown](Con3& c, int) { readDrillDown(c); });
    d.liveRates = prices::rates::liveRates(con, request.workDate, request.rateSearch);
    d.tradeStatus = tradeStatus ? *tradeStatus : ReadTradeStatus(con);
    if (drillBeside)
        drillDown.wait();
    else
        readDrillDown(con);
    // The tasks write into d by reference, so they must have finished before it is returned.
    if (side) {
        apart.wait();
    } else {
        for (int part = 0; part < kApartReads; ++part)
            readApart(con, part);
    }
    return d;
}
