#pragma once
#include <array>

namespace margin {

// What a scan-risk computation returns: the scan risk, and whether the
// short-option minimum decided it for the positions outside the near expiry
// (False when there are none). The NCDEX SPAN reads the flag of its own scan
// only.
struct ScanRisk {
    double total = 0;
    bool shortOptMinDominates = false;
};

// The sixteen scenario sums and the short-option minimum of one expiry group.
struct ExpiryGroupSums {
    bool present = false;            // the group has a result row
    std::array<double, 16> scenarios{};
    double som = 0;                  // zero or negative
};

// Group "1" (the near expiry) and group "2" (every other expiry).
using ExpiryGroups = std::array<ExpiryGroupSums, 2>;
constexpr int kNearGroup = 0;
constexpr int kOtherGroup = 1;

// Each present group adds the worst scenario or |SOM|, whichever is larger;
// group "2" decides the flag.
ScanRisk evaluateScanGroups(const ExpiryGroups& groups);

} // namespace margin
