#include "riskdesk/display.h"

#include "riskdesk/drilldown.h"
#include "riskdesk/expiryalert.h"

DisplayData ReadDisplay(Con3& con, const DisplayRequest& request, const std::function<void(const char*)>& onStep,
                        const std::optional<std::array<ExchangeTradeStatus, 3>>& tradeStatus)
{
    const auto step = [&onStep](const char* stepNo) {
        if (onStep)
            onStep(stepNo);
    };
    DisplayData d;
    d.request = request;
    step("22");
    d.clients = ReadClientGrid(con, request.grid, request.gridColumns);
    step("23");
    d.liveRates = prices::rates::liveRates(con, request.workDate, request.rateSearch);
    d.tradeStatus = tradeStatus ? *tradeStatus : ReadTradeStatus(con);
    d.firstClient = d.clients.at(0, 0).toString();
    d.positions = ReadClientPositions(con, d.firstClient, request.edition);
    d.margins = ReadClientMargins(con, d.firstClient);
    d.depositStrip = ReadDepositStrip(con, request.edition);
    d.expiryAlert = ExpiryAlertRaised(con);
    d.exceeded = ReadMarginExceeded(con, request.edition);
    return d;
}
