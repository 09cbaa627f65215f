/*
 * Adds the import dialog to the desk's screens, with its menu entry and a factory that builds the
 * form on the desk's connection and runs Form_Load() before handing it over.
 */
#include "margin/riskfiles/ui/registerriskfiles.h"

#include "foundation/context/desk.h"
#include "foundation/context/ui/deskcontext.h"
#include "margin/riskfiles/ui/frmriskparamfile.h"

void registerRiskFileScreens(DeskContext& desk)
{
    desk.registerScreen(QStringLiteral("FrmRiskParamFile"),
                        {DeskMenu::Process, "Risk Parametes Import", "m_riskparam", 70},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        auto* form = new FrmRiskParamFile(d.connection(), d.desk().WorkDate, d.refreshForWrites(), parent);
        form->Form_Load();
        return form;
    });
}
