#pragma once
#include "foundation/context/parameters.h"

#include <QString>

class Con3;

namespace masters {

// What the parameter screen's Exit puts in force.
struct ReloadedSettings {
    DeskSettings settings;
    QString RealtimeFinancial; // "N" for a NULL
    double RefTime = 0;        // minutes to the next refresh
};

// The settings read again from the stored row, by the start-up's rules;
// `inForce` supplies what a NULL keeps (the member ids). Throws DbError when
// there is no row or a column the desk cannot run without is NULL; nothing of
// `inForce` is changed.
ReloadedSettings ReadSettingsAgain(Con3& con, const DeskSettings& inForce);

} // namespace masters
