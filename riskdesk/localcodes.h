#pragma once
#include <QString>

// Settings of one installation that stay out of the database and the program:
// the "[local]" group of the settings file. None has a value shipped.

// The default login: one text that serves as user id and password.
QString DefaultLoginSetting();
// The access code that guards the temporary-table maintenance screen.
QString DropTablesAccessCodeSetting();
// Absolute path of the live-rate feeder program.
QString FeederPathSetting();

// An entered access code opens the screen only when it equals the configured
// one exactly; with no code configured nothing opens it.
bool AccessCodeMatches(const QString& entered, const QString& accessCode);
