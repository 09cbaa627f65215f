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
    // The figures that need no client of the grid are read beside it.
    const auto readApart = [&d, &request](Con3& c) {
        d.depositStrip = ReadDepositStrip(c, request.edition);
        d.expiryAlert = ExpiryAlertRaised(c);
        d.exceeded = ReadMarginExceeded(c, request.edition);
    };
    ReadHelpers::Batch apart;
    if (side)
        apart = side->start(con.settings(), 1, [&readApart](Con3& c, int) { readApart(c); });
    step("22");
    d.clients = ReadClientGrid(con, request.grid, request.gridColumns);
    step("23");
    d.liveRates = prices::rates::liveRates(con, request.workDate, request.rateSearch);
    d.tradeStatus = tradeStatus ? *tradeStatus : ReadTradeStatus(con);
    d.firstClient = d.clients.at(0, 0).toString();
    d.positions = ReadClientPositions(con, d.firstClient, request.edition);
    d.margins = ReadClientMargins(con, d.firstClient);
    if (side)
        apart.wait();
    else
        readApart(con);
    return d;
}
