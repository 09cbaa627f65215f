#include "masters/ui/mastersscreens.h"

#include "foundation/connectionsettings.h"
#include "foundation/context/ui/deskcontext.h"
#include "masters/ui/brokslab.h"
#include "masters/ui/clientmaster.h"
#include "masters/ui/clntexchange.h"
#include "masters/ui/impsett.h"
#include "masters/ui/lookup.h"
#include "masters/ui/parameter.h"
#include "masters/ui/timesett.h"

using masters::ui::Lookup;

void registerMastersScreens(DeskContext& desk)
{
    desk.registerScreen("ClientMaster", {DeskMenu::Master, "Client Master", "m_clientmaster", 10},
                        [](DeskContext& d, QWidget* parent) {
                            return new ClientMaster(d.connection(), d.refreshForWrites(), parent);
                        });
    desk.registerScreen("Parameter", {DeskMenu::Master, "Parameters", "m_parameters", 20, false},
                        [](DeskContext& d, QWidget* parent) { return new Parameter(d, parent); });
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
    for (Lookup::Form form : {Lookup::Form::clienthelp, Lookup::Form::conthelp, Lookup::Form::inshelp,
                              Lookup::Form::BRHELP, Lookup::Form::symbolhelp}) {
        desk.registerScreen(Lookup::formName(form), [form](DeskContext& d, QWidget* parent) {
            return new Lookup(form, d.connection(), parent);
        });
    }
}
