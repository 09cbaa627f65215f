#include "riskdesk/ui/registerriskdesk.h"

#include "foundation/context/ui/deskcontext.h"
#include "riskdesk/ui/expalert.h"

void registerRiskDeskScreens(DeskContext& desk)
{
    // From the Reports menu: the saved dates, and no trades until "Show(F8)".
    desk.registerScreen(QStringLiteral("ExpAlert"), {DeskMenu::Reports, "Expiry Alert", "m_expalert", 60},
                        [](DeskContext& d, QWidget* parent) -> QDialog* {
        auto* form = new ExpAlert(d.connection(), d.refreshForWrites(), parent);
        form->Form_Load();
        return form;
    });
}
