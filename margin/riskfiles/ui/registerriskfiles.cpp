#include "margin/riskfiles/ui/registerriskfiles.h"

#include "margin/riskfiles/ui/frmriskparamfile.h"
#include "riskdesk/ui/mainwindow.h"

void registerRiskFileScreens(Main& main)
{
    main.registerScreen(QStringLiteral("FrmRiskParamFile"), [](Main& m, QWidget* parent) -> QDialog* {
        auto* form = new FrmRiskParamFile(m.connection(), m.desk().WorkDate, m.refreshForWrites(), parent);
        form->Form_Load();
        return form;
    });
}
