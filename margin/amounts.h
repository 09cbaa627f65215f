#pragma once

// Decimal rounding as the database does it (foundation/rounding.h), without
// its decimal text conversion where the binary value is plainly away from a
// half: the margin pass rounds a few hundred thousand amounts per refresh.
namespace margin {

// Halves away from zero (the database's ROUND).
double roundedHalfAway(double x, int places);
// Halves to the even digit.
double roundedHalfEven(double x, int places);

// An amount as a NUMBER(14,2) column keeps it.
inline double storedAmount(double x)
{
    return roundedHalfAway(x, 2);
}

} // namespace margin
