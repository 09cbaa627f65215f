#include "reports/ui/reportsscreens.h"

#include "foundation/context/ui/deskcontext.h"
#include "reports/ui/frmsmsgatewayset.h"
#include "reports/ui/reportmsgsend.h"

void registerReportsScreens(DeskContext& desk)
{
    desk.registerScreen("FrmSMSGatewayset", {DeskMenu::Master, "SMS GateWay Setting", "smsgt", 70},
                        [](DeskContext& d, QWidget* parent) {
                            return new FrmSMSGatewayset(d.connection(), d.refreshForWrites(), parent);
                        });
    desk.registerScreen("ReportMsg_Send", {DeskMenu::Process, "SMS Send", "smssend", 110},
                        [](DeskContext& d, QWidget* parent) {
                            return new ReportMsg_Send(d.connection(), d.refreshForWrites(), parent);
                        });
}
