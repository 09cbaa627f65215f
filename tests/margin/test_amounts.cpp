/*
 * Compares the margin code's rounding with the decimal rounding for exact equality, to whole units
 * and to two places, over chosen and generated values.
 */
#include "foundation/rounding.h"
#include "margin/amounts.h"

#include <gtest/gtest.h>
#include <random>

// The quick rounding gives exactly what the decimal rounding gives, halves
// included.
TEST(Amounts, SameAsTheDecimalRounding)
{
    // 2.675 and 1.005 have no exact binary form, while 0.125 and 2.5 are true halves.
    std::vector<double> values{2.675, -2.675, 1.005, 0.125, -0.125, 2.5, -2.5, 1234567.895, 0.0049999999,
                               1e14 + 0.5, 999999999999.995, 0, -0.004, 7.4999999999999};
    // The fixed seed repeats the same values on each run.
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> wide(-1e9, 1e9);
    std::uniform_int_distribution<long long> cents(-100000000, 100000000);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(wide(gen));
        // For example, 2675 becomes 2.675.
        values.push_back(double(cents(gen)) / 1000); // many exact halves of a cent
    }
    for (double x : values) {
        for (int places : {0, 2}) {
            ASSERT_EQ(margin::roundedHalfAway(x, places), rounding::halfAwayFromZero(x, places)) << x << " " << places;
            ASSERT_EQ(margin::roundedHalfEven(x, places), rounding::halfToEven(x, places)) << x << " " << places;
        }
    }
}
