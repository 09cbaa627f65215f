#include "margin/amounts.h"

#include "foundation/rounding.h"

#include <cmath>

namespace margin {
namespace {

// The rounded value when x × 10^places lies clearly between two halves;
// none when the decimal digits must decide. The decimal text of x has 15
// significant digits, so a margin of 1e-13 relative covers every difference
// between it and the binary product.
bool quickRound(double x, int places, double& result)
{
    static const double scales[] = {1, 10, 100, 1000, 10000};
    if (places < 0 || places > 4 || !std::isfinite(x))
        return false;
    const double scale = scales[places];
    const double y = x * scale;
    if (std::fabs(y) > 1e15)
        return false;
    const double whole = std::floor(y);
    const double fraction = y - whole;
    if (std::fabs(fraction - 0.5) <= std::fabs(y) * 1e-13 + 1e-9)
        return false;
    result = (fraction < 0.5 ? whole : whole + 1) / scale;
    if (result == 0)
        result = 0; // no negative zero
    return true;
}

} // namespace

double roundedHalfAway(double x, int places)
{
    double r;
    return quickRound(x, places, r) ? r : rounding::halfAwayFromZero(x, places);
}

double roundedHalfEven(double x, int places)
{
    double r;
    return quickRound(x, places, r) ? r : rounding::halfToEven(x, places);
}

} // namespace margin
