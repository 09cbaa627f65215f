/*
 * Fills the desk's table of screens: each entry pairs a name with a factory that builds the dialog
 * when it is called. Registering builds no form and reads no table. The factories receive the desk
 * as an argument and draw on it for what their form needs: the connection, the refresh object for
 * forms that write, or the whole context. Some entries also carry a menu place and caption; those
 * without one are registered by name alone. registerMastersScreens is the entry point and calls
 * the upkeep group on its way.
 */
#include "masters/ui/mastersscreens.h"

#include "foundation/connectionsettings.h"
#include "foundation/context/ui/deskcontext.h"
#include "masters/ui/backup.h"
#include "masters/ui/brokslab.h"
#include "masters/ui/clientmaster.h"
#include "masters/ui/clntexchange.h"
#include "masters/ui/cruser.h"
#include "masters/ui/customview.h"
#include "masters/ui/droptemptable.h"
#include "masters/ui/frmabout.h"
#include "masters/ui/frmbrimp.h"
#include "masters/ui/impsett.h"
#include "masters/ui/lookup.h"
#include "masters/ui/parameter.h"
#include "masters/ui/timesett.h"

using masters::ui::Lookup;

namespace {

// The grid's column set and the database's upkeep.
void registerUpkeepScreens(DeskContext& desk)
{
    // The lambdas capture nothing and take the desk as d, so a factory kept for later does not
    // depend on the reference passed to this function.
    desk.registerScreen("backup", {DeskMenu::Bar, "DataBase Backup", "dbback", 50},
                        [](DeskContext& d, QWidget* parent) { return new backup(d.connection(), parent); });
    desk.registerScreen("Custom_View", {DeskMenu::Bar, "Customize View", "m_custom_view", 60},
                        [](DeskContext& d, QWidget* parent) { return new Custom_View(d, parent); });
    // Opened by the desk's own item once its access code is given.
    desk.registerScreen("droptemptable",
                        [](DeskContext& d, QWidget* parent) { return new droptemptable(d, parent); });
    // No menu of the original opens it; staff cannot use a form they cannot open.
    desk.registerScreen("frmAbout", {DeskMenu::Help, "&About", "m_about", 10},
                        [](DeskContext& d, QWidget* parent) { return new frmAbout(d.connection(), parent); });
}

} // namespace

void registerMastersScreens(DeskContext& desk)
{
    // ClientMaster gets refreshForWrites beside the connection; forms registered with it can hold
    // the refresh during a write, as Parameter does when it saves.
    desk.registerScreen("ClientMaster", {DeskMenu::Master, "Client Master", "m_clientmaster", 10},
                        [](DeskContext& d, QWidget* parent) {
                            return new ClientMaster(d.connection(), d.refreshForWrites(), parent);
                        });
    // Parameter takes the whole context, since its Exit applies the reloaded settings to the
    // running desk. Its constructor reads the stored row, so a DbError can come out of this
    // factory.
    desk.registerScreen("Parameter", {DeskMenu::Master, "Parameters", "m_parameters", 20, false},
                        [](DeskContext& d, QWidget* parent) { return new Parameter(d, parent); });
    desk.registerScreen("cruser", {DeskMenu::Master, "UserID Maintenance", "m_cruser", 30},
                        [](DeskContext& d, QWidget* parent) { return new cruser(d.connection(), d.refreshForWrites(), parent); });
    desk.registerScreen("frmbrimp", {DeskMenu::Process, "UserID File Import", "m_UserImp", 40},
                        [](DeskContext& d, QWidget* parent) {
                            return new frmbrimp(d.connection(), d.refreshForWrites(), parent);
                        });
    desk.registerScreen("imp_sett", {DeskMenu::Master, "Import Settings", "m_impsett", 80},
                        [](DeskContext& d, QWidget* parent) { return new imp_sett(d.connection(), d.refreshForWrites(), parent); });
    desk.registerScreen("time_sett", {DeskMenu::Master, "Change Time Setting", "m_timesett", 90},
                        [](DeskContext& d, QWidget* parent) { return new time_sett(d.connection(), d.refreshForWrites(), parent); });
    // No menu of the original opens these three; staff cannot use a form they cannot open.
    desk.registerScreen("brokslab", {DeskMenu::Master, "Client Brokerage Slabs", "m_brokslab", 100},
                        [](DeskContext& d, QWidget* parent) {
                            return new brokslab(d.connection(), d.refreshForWrites(), parent);
                        });
    desk.registerScreen("clnt_export", {DeskMenu::Master, "Client Master Export", "m_clnt_export", 110},
                        [](DeskContext& d, QWidget* parent) {
                            return new clnt_export(d.connection(), ConnectionSettings::defaultIniPath(), parent);
                        });
    desk.registerScreen("clnt_import", {DeskMenu::Master, "Client Master Import", "m_clnt_import", 120},
                        [](DeskContext& d, QWidget* parent) {
                            return new clnt_import(d.connection(), d.refreshForWrites(), parent);
                        });
    registerUpkeepScreens(desk);
    // A new lookup form must be added to this list as well as to the enum, or the desk will not
    // know its name.
    for (Lookup::Form form : {Lookup::Form::clienthelp, Lookup::Form::conthelp, Lookup::Form::inshelp,
                              Lookup::Form::BRHELP, Lookup::Form::symbolhelp}) {
        // form is captured by value because the factory runs after the loop variable is gone. The
        // constructor without LookupVariables is used here, so a pick lands in the dialog's own
        // set and not in that of a box. The list is read on construction, so this factory too can
        // throw DbError.
        desk.registerScreen(Lookup::formName(form), [form](DeskContext& d, QWidget* parent) {
            return new Lookup(form, d.connection(), parent);
        });
    }
}
