/*
 * Checks when positions count as a zero-net calendar spread, and what margin spancalc charges on
 * the legs of one. Positions and daily rates are built in memory, so no database is involved. The
 * expected amounts are worked out by hand from leg value, rate and the quarter taken of the
 * initial margin.
 */
#include "margin/calendarspread.h"
#include "tests/margin/marginfixture.h"

#include <gtest/gtest.h>
#include <vector>

using namespace margin;
using namespace mt;

namespace {

Position priced(Position p, double closeRate)
{
    p.closeRate = closeRate;
    return p;
}

DailyMargin rate(const QDate& expiry, double init, double exp)
{
    return {"MCX", "GOLD", expiry, init, exp};
}

} // namespace

TEST(CalendarSpread, ZeroNetOverLiveExpiries)
{
    // This expiry lies before the working day of 5 January 2024. Counted in, its 5 units would
    // spoil the zero net of the third case; alone, it leaves no live expiry, and the answer is
    // false.
    const Position expired = future("MCX", "GOLD", QDate(2023, 12, 20), 5, 1);
    struct Case {
        const char* what;
        std::vector<Position> positions;
        bool zeroNet;
    } cases[] = {
        {"long and short equal", {future("MCX", "GOLD", feb(), 20, 2), future("MCX", "GOLD", mar(), -20, -2)}, true},
        {"net long", {future("MCX", "GOLD", feb(), 20, 2), future("MCX", "GOLD", mar(), -10, -1)}, false},
        {"zero once the expired row is left out",
         {future("MCX", "GOLD", feb(), 20, 2), future("MCX", "GOLD", mar(), -20, -2), expired},
         true},
        {"only an expired row", {expired}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isZeroNet(c.positions, workDay()), c.zeroNet) << c.what;
}

// Long 2 lots (20 units) at 5000 and short 2 at 5100: legs of 100000 and
// 102000; initial 10 %, exposure 3 %.
TEST(CalendarSpread, QuarterOfInitialMarginAndTheExposure)
{
    const std::vector<Position> legs{priced(future("MCX", "GOLD", feb(), 20, 2), 5000),
                                     priced(future("MCX", "GOLD", mar(), -20, -2), 5100)};
    // Rates match by month, not by day: the 28 February rate serves the leg of 20 February. The
    // total of 202000 gives 20200 initial margin, a quarter of which is 5050, and 6060 exposure.
    // With two February rows that leg counts as 200000, so the base is 302000.
    struct Case {
        const char* what;
        std::vector<DailyMargin> rates;
        double span;
        double exposure;
    } cases[] = {
        {"rates for both months", {rate(QDate(2024, 2, 28), 10, 3), rate(QDate(2024, 3, 1), 10, 3)}, 5050, 6060},
        {"no rates", {}, 0, 0},
        {"a month with two rows counts twice",
         {rate(feb(), 10, 3), rate(QDate(2024, 2, 5), 10, 3), rate(mar(), 10, 3)},
         (200000 + 102000) * 0.1 / 4,
         (200000 + 102000) * 0.03},
    };
    for (const Case& c : cases) {
        const SymbolMarginRow row = spancalc(legs, c.rates, "MCX");
        EXPECT_EQ(row.client, "C1");
        EXPECT_EQ(row.symbol, "GOLD");
        EXPECT_EQ(row.exchange, "MCX");
        EXPECT_DOUBLE_EQ(row.span, c.span) << c.what;
        EXPECT_DOUBLE_EQ(row.mtmValue, c.exposure) << c.what;
        // These two fields stay empty, which is different from an amount of zero.
        EXPECT_FALSE(row.addMargin.has_value());
        EXPECT_FALSE(row.spanBen.has_value());
    }
}

// Rows of one expiry, multiplier and rate net before the value is taken; an
// expired leg still adds its value.
TEST(CalendarSpread, LegsNetWithinAnExpiry)
{
    // The option shares the future's expiry, multiplier and rate, so 20 and -5 net to 15 units
    // before pricing.
    const std::vector<Position> legs{priced(future("MCX", "GOLD", feb(), 20, 2), 5000),
                                     priced(option("MCX", "GOLD", feb(), "CE", 5000, -5, -1), 5000),
                                     priced(future("MCX", "GOLD", QDate(2023, 12, 20), 10, 1), 4000)};
    const std::vector<DailyMargin> rates{rate(feb(), 10, 2), rate(QDate(2023, 12, 1), 10, 2)};
    // The span comes to 2875 and the exposure to 2300.
    const SymbolMarginRow row = spancalc(legs, rates, "MCX");
    // February 15 × 5000 = 75000, December 40000.
    EXPECT_DOUBLE_EQ(row.span, 115000 * 0.1 / 4);
    EXPECT_DOUBLE_EQ(row.mtmValue, 115000 * 0.02);
}
