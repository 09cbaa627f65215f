#include "masters/ui/mastersscreens.h"

#include "foundation/connectionsettings.h"
#include "masters/ui/brokslab.h"
#include "masters/ui/clientmaster.h"
#include "masters/ui/clntexchange.h"
#include "masters/ui/impsett.h"
#include "masters/ui/lookup.h"
#include "masters/ui/parameter.h"
#include "masters/ui/timesett.h"
#include "riskdesk/ui/mainwindow.h"

using masters::ui::Lookup;

void registerMastersScreens(Main& main)
{
    main.registerScreen("Parameter", [](Main& m, QWidget* parent) { return new Parameter(m, parent); });
    main.registerScreen("imp_sett", [](Main& m, QWidget* parent) { return new imp_sett(m.connection(), parent); });
    main.registerScreen("time_sett", [](Main& m, QWidget* parent) { return new time_sett(m.connection(), parent); });
    main.registerScreen("ClientMaster", [](Main& m, QWidget* parent) {
        return new ClientMaster(m.connection(), m.refreshForWrites(), parent);
    });
    main.registerScreen("brokslab", [](Main& m, QWidget* parent) {
        return new brokslab(m.connection(), m.refreshForWrites(), parent);
    });
    main.registerScreen("clnt_export", [](Main& m, QWidget* parent) {
        return new clnt_export(m.connection(), ConnectionSettings::defaultIniPath(), parent);
    });
    main.registerScreen("clnt_import", [](Main& m, QWidget* parent) {
        return new clnt_import(m.connection(), m.refreshForWrites(), parent);
    });
    for (Lookup::Form form : {Lookup::Form::clienthelp, Lookup::Form::conthelp, Lookup::Form::inshelp,
                              Lookup::Form::BRHELP, Lookup::Form::symbolhelp}) {
        main.registerScreen(Lookup::formName(form), [form](Main& m, QWidget* parent) {
            return new Lookup(form, m.connection(), parent);
        });
    }
}
