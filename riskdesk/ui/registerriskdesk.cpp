#include "riskdesk/ui/registerriskdesk.h"

#include "riskdesk/ui/expalert.h"
#include "riskdesk/ui/mainwindow.h"

void registerRiskDeskScreens(Main& main)
{
    // From the Reports menu: the saved dates, and no trades until "Show(F8)".
    main.registerScreen(QStringLiteral("ExpAlert"), [](Main& m, QWidget* parent) -> QDialog* {
        auto* form = new ExpAlert(m.connection(), m.refreshForWrites(), parent);
        form->Form_Load();
        return form;
    });
}
