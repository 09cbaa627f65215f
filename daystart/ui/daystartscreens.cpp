#include "daystart/ui/daystartscreens.h"

#include "daystart/ui/finimp.h"
#include "foundation/context/ui/deskcontext.h"

void registerDayStartScreens(DeskContext& desk)
{
    desk.registerScreen("finImp", {DeskMenu::Process, "Financial Import", "m_finimp", 80, false},
                        [](DeskContext& d, QWidget* parent) { return new finImp(d.connection(), parent); });
}
