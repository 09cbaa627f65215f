#include "reports/ui/reportsscreens.h"

#include "foundation/context/ui/deskcontext.h"
#include "foundation/context/desk.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "reports/ui/frmsmsgatewayset.h"
#include "reports/ui/marginforms.h"
#include "reports/ui/netposforms.h"
#include "reports/ui/querybld.h"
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
    // The edition's item picks one of the two by the firm's name.
    desk.registerScreen("ScripwiseNetPos", [](DeskContext& d, QWidget* parent) {
        return new ScripwiseNetPos(d.connection(), false, parent);
    });
    desk.registerScreen("ScripwiseNetPosYDK", [](DeskContext& d, QWidget* parent) {
        return new ScripwiseNetPos(d.connection(), true, parent);
    });
    desk.registerScreen("conetpos", {DeskMenu::Reports, "Net Position", "m_netpos", 10, false},
                        [](DeskContext& d, QWidget* parent) { return new conetpos(d.connection(), parent); });
    desk.registerScreen("Comp_Margin", {DeskMenu::Reports, "Comparative Margin Report", "m_comp_margin", 30},
                        [](DeskContext& d, QWidget* parent) { return new Comp_Margin(d.connection(), parent); });
    desk.registerScreen("SymbolClientMargin",
                        {DeskMenu::Reports, "Symbolwise/ClientWise Margin", "m_symbolwisemargin", 40},
                        [](DeskContext& d, QWidget* parent) { return new SymbolClientMargin(d.connection(), parent); });
    desk.registerScreen("ClientDetail", {DeskMenu::Reports, "Client Position && Margin Detail", "m_clientdetail", 90},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
                            const Desk& values = d.desk();
                            return new ClientDetail(d.connection(), dates::fromDmy(values.WorkDate).value_or(QDate()),
                                                    dates::fromDmy(values.settings.PrevCloseDate).value_or(QDate()),
                                                    parent);
                        });
    // The main window's "&Query" item shows it, with the refresh held
    // while it is open. It does not open without its guarded connection.
    desk.registerScreen("querybld", [](DeskContext& d, QWidget* parent) -> QDialog* {
        return new querybld(d.connection(), d.refreshForWrites(), d.connection().openGuardedConnection(), parent);
    });
}
