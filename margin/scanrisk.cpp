/*
 * Reduces the sums of the two expiry groups to one scan risk, leaving absent groups out.
 */
#include "margin/scanrisk.h"

#include <cmath>

namespace margin {

ScanRisk evaluateScanGroups(const ExpiryGroups& groups)
{
    ScanRisk result;
    for (int g = 0; g < 2; ++g) {
        const ExpiryGroupSums& sums = groups[g];
        if (!sums.present)
            continue;
        double worst = sums.scenarios[0];
        for (double s : sums.scenarios)
            if (s > worst)
                worst = s;
        const double som = std::fabs(sums.som);
        // A worst scenario of -50 with no minimum adds 0, not a credit, and still sets the flag
        // for the other group.
        result.total += worst > som ? worst : som;
        if (g == kOtherGroup)
            result.shortOptMinDominates = som > worst;
    }
    return result;
}

} // namespace margin
