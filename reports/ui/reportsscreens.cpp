/*
 * Registers the reports and messaging screens with the desk, each under a name and with a factory
 * that builds the screen when it is called. Most also give a menu place; ScripwiseNetPos,
 * ScripwiseNetPosYDK and querybld are registered by name and factory alone. The factories capture
 * nothing: they take the connection, the dates and the refresh handle from the DeskContext they
 * are passed, so a screen starts from the values in force when it opens, not those at
 * registration.
 */
#include "reports/ui/reportsscreens.h"

#include "foundation/context/ui/deskcontext.h"
#include "foundation/context/desk.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "reports/ui/financeforms.h"
#include "reports/ui/frmsmsgatewayset.h"
#include "reports/ui/marginforms.h"
#include "reports/ui/mtmsumm.h"
#include "reports/ui/netposforms.h"
#include "reports/ui/querybld.h"
#include "reports/ui/reportmsgsend.h"

namespace {

// The working date and the previous closing date in force.
std::pair<QDate, QDate> workAndPrevClose(DeskContext& d)
{
    // Read from the desk at every call, so a changed working date reaches the next screen opened,
    // while one already open keeps the dates it was built with.
    const Desk& values = d.desk();
    // A text that cannot be read as a date becomes a null QDate instead of an error, so the
    // screens that take these dates can be handed an invalid one.
    return {dates::fromDmy(values.WorkDate).value_or(QDate()),
            dates::fromDmy(values.settings.PrevCloseDate).value_or(QDate())};
}

} // namespace

void registerReportsScreens(DeskContext& desk)
{
    desk.registerScreen("FrmSMSGatewayset", {DeskMenu::Master, "SMS GateWay Setting", "smsgt", 70},
                        [](DeskContext& d, QWidget* parent) {
                            return new FrmSMSGatewayset(d.connection(), d.refreshForWrites(), parent);
                        });
    // The dialog uses refreshForWrites() to hold the refresh cycle while a message is under way.
    desk.registerScreen("ReportMsg_Send", {DeskMenu::Process, "SMS Send", "smssend", 110},
                        [](DeskContext& d, QWidget* parent) {
                            // The factory returns a bare pointer: a parent that is not null owns
                            // the dialog and deletes it along with itself.
                            return new ReportMsg_Send(d.connection(), d.refreshForWrites(), parent);
                        });
    // The edition's item picks one of the two by the firm's name.
    desk.registerScreen("ScripwiseNetPos", [](DeskContext& d, QWidget* parent) {
        // One class serves this name and ScripwiseNetPosYDK; the flag alone tells them apart,
        // false here and true there.
        return new ScripwiseNetPos(d.connection(), false, parent);
    });
    desk.registerScreen("ScripwiseNetPosYDK", [](DeskContext& d, QWidget* parent) {
        return new ScripwiseNetPos(d.connection(), true, parent);
    });
    // The trailing false is given here alone; the other menu places leave that value at its
    // default.
    desk.registerScreen("conetpos", {DeskMenu::Reports, "Net Position", "m_netpos", 10, false},
                        [](DeskContext& d, QWidget* parent) { return new conetpos(d.connection(), parent); });
    desk.registerScreen("Comp_Margin", {DeskMenu::Reports, "Comparative Margin Report", "m_comp_margin", 30},
                        [](DeskContext& d, QWidget* parent) { return new Comp_Margin(d.connection(), parent); });
    desk.registerScreen("SymbolClientMargin",
                        {DeskMenu::Reports, "Symbolwise/ClientWise Margin", "m_symbolwisemargin", 40},
                        [](DeskContext& d, QWidget* parent) { return new SymbolClientMargin(d.connection(), parent); });
    // The doubled ampersand shows as a single one, since a lone & in a Qt menu text marks the
    // shortcut letter.
    desk.registerScreen("ClientDetail", {DeskMenu::Reports, "Client Position && Margin Detail", "m_clientdetail", 90},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
                            // Fetched inside the factory for the sake of fresh dates; taken at
                            // registration they would stay fixed for the life of the program.
                            const auto [work, prevClose] = workAndPrevClose(d);
                            return new ClientDetail(d.connection(), work, prevClose, parent);
                        });
    // The numbers of the DeskMenu::Reports places are 10, 20, 30, 40, 70, 80, 90, 100, 110 and
    // 120, each used once. The calls do not follow that order: this 20 comes after the 90 of
    // ClientDetail.
    desk.registerScreen("DRCRList", {DeskMenu::Reports, "Debtor/Creditor List", "m_drcrlist", 20},
                        [](DeskContext& d, QWidget* parent) { return new DRCRList(d.connection(), parent); });
    desk.registerScreen("Turnover_Detail", {DeskMenu::Reports, "Turnover Report", "m_turnover_detail", 70},
                        [](DeskContext& d, QWidget* parent) { return new Turnover_Detail(d.connection(), parent); });
    desk.registerScreen("Dep_mgn", {DeskMenu::Reports, "Deposit Margin Report", "m_depmgn", 80},
                        [](DeskContext& d, QWidget* parent) { return new Dep_mgn(d.connection(), parent); });
    desk.registerScreen("FUT_OPT_OBLI", {DeskMenu::Bar, "Obligation Fut/Opt", "m_oblfutopt", 100},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
                            // The same pair of dates as for ClientDetail, read anew for this
                            // screen.
                            const auto [work, prevClose] = workAndPrevClose(d);
                            return new FUT_OPT_OBLI(d.connection(), work, prevClose, parent);
                        });
    // Nothing else opens these three: each gets an item of its own.
    desk.registerScreen("Open_Pos", {DeskMenu::Reports, "Open Position Report", "m_openpos", 100},
                        [](DeskContext& d, QWidget* parent) { return new Open_Pos(d.connection(), parent); });
    desk.registerScreen("DepositRep", {DeskMenu::Reports, "Deposit Report", "m_depositrep", 110},
                        [](DeskContext& d, QWidget* parent) { return new DepositRep(d.connection(), parent); });
    desk.registerScreen("MTMSumm", {DeskMenu::Reports, "MTM Summary", "m_mtmsumm", 120},
                        [](DeskContext& d, QWidget* parent) {
                            return new MTMSumm(d.connection(), d.refreshForWrites(), parent);
                        });
    // The main window's "&Query" item shows it, with the refresh held
    // while it is open. It does not open without its guarded connection.
    desk.registerScreen("querybld", [](DeskContext& d, QWidget* parent) -> QDialog* {
        // Each querybld gets a guarded connection opened for it, next to the desk's own. It is
        // opened as an argument of the constructor, so when opening throws, no screen is
        // constructed.
        return new querybld(d.connection(), d.refreshForWrites(), d.connection().openGuardedConnection(), parent);
    });
}
