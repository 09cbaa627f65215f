/*
 * Looks local settings up by key and compares access codes, case included.
 */
#include "riskdesk/localcodes.h"

#include "foundation/connectionsettings.h"

QString DefaultLoginSetting()
{
    return localSetting("DefaultLogin");
}

QString DropTablesAccessCodeSetting()
{
    return localSetting("DropTablesAccessCode");
}

QString FeederPathSetting()
{
    return localSetting("FeederPath");
}

bool AccessCodeMatches(const QString& entered, const QString& accessCode)
{
    // Without the empty test, a blank entry would match an unconfigured code.
    return !accessCode.isEmpty() && entered == accessCode;
}
