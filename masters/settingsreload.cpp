/*
 * Reads the stored parameters into a copy of the settings in force, so a read that throws halfway
 * leaves the caller still holding a complete old set.
 */
#include "masters/settingsreload.h"

#include "foundation/con3.h"

namespace masters {

ReloadedSettings ReadSettingsAgain(Con3& con, const DeskSettings& inForce)
{
    ReloadedSettings reloaded;
    reloaded.settings = inForce;
    LoadParameters(con, reloaded.settings);
    reloaded.RefTime = ReadRefTime(con);
    const QVariant realtime = con.scalar("SELECT REALTIMEFINANCIAL FROM PARAMETER LIMIT 1");
    reloaded.RealtimeFinancial = realtime.isNull() ? QStringLiteral("N") : realtime.toString();
    return reloaded;
}

} // namespace masters
