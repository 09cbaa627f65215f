#include "margin/spanmcx.h"
#include "tests/margin/marginfixture.h"

#include <gtest/gtest.h>
#include <vector>

using namespace margin;
using namespace mt;

namespace {

// GOLD, lot 10: long 3 lots in February, short 2 in March and 2 in April.
// Risk arrays per unit: February ±100, March ±90, April ±80 in scenarios 1
// and 2; a short-option-minimum/spread rate of 500 per lot.
struct CalendarGold {
    std::vector<Position> positions{future("MCX", "GOLD", feb(), 30, 3), future("MCX", "GOLD", mar(), -20, -2),
                                    future("MCX", "GOLD", apr(), -20, -2)};
    SymbolRisk risk{{futuresRisk("GOLD", feb(), {100, -100}), futuresPrice("GOLD", feb(), 62000),
                     futuresRisk("GOLD", mar(), {90, -90}), futuresRisk("GOLD", apr(), {80, -80}),
                     spreadRate("GOLD", "OPT", 500)}};
};

PassDates noNear()
{
    return {workDay(), std::nullopt};
}

} // namespace

// Scenario 1: 3000 − 1800 − 1600 = −400; scenario 2: +400. Spread: short 4,
// long 3 lots: 3 × 500 = 1500, then DivideBy and MultiplyBy.
TEST(SpanMcx, CalendarFuturesSpread)
{
    const CalendarGold g;
    EXPECT_DOUBLE_EQ(CalcScanRisk_MCX(g.positions, g.risk, true, noNear(), QuantityBasis::NetQtyTimesMultiplier).total,
                     400);
    struct Case {
        SpreadScale scale;
        double spread;
    } cases[] = {{{1, false}, 1500}, {{2, false}, 750}, {{1, true}, 3000}, {{2, true}, 1500}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CalcSpreadMgn_MCX(g.positions, g.risk, noNear(), c.scale), c.spread)
            << "divide by " << c.scale.divideBy << ", multiply " << c.scale.multiplyBy;
    }
    EXPECT_DOUBLE_EQ(CalcSpanMgn_MCX(g.positions, g.risk, true, noNear(), QuantityBasis::NetQtyTimesMultiplier,
                                     {1, true}),
                     400 + 3000);
}

// The near expiry forms its own group: February's 3000 is added to, not
// offset against, the other months' 3400; the spread leaves it out, and March
// and April, both short, offset nothing.
TEST(SpanMcx, NearExpiryGroupStandsAlone)
{
    const CalendarGold g;
    const PassDates nearFeb{workDay(), feb()};
    const ScanRisk scan = CalcScanRisk_MCX(g.positions, g.risk, true, nearFeb, QuantityBasis::NetQtyTimesMultiplier);
    EXPECT_DOUBLE_EQ(scan.total, 3000 + 3400);
    EXPECT_FALSE(scan.shortOptMinDominates);
    EXPECT_DOUBLE_EQ(CalcSpreadMgn_MCX(g.positions, g.risk, nearFeb, {1, false}), 0);
}

TEST(SpanMcx, NothingToMarginGivesZero)
{
    const CalendarGold g;
    EXPECT_DOUBLE_EQ(CalcSpanMgn_MCX({}, g.risk, true, noNear(), QuantityBasis::NetQtyTimesMultiplier, {1, true}), 0);
    // One expiry only: no spread, even with futures and options opposite in it.
    const std::vector<Position> one{future("MCX", "GOLD", feb(), 30, 3),
                                    option("MCX", "GOLD", feb(), "CE", 62000, -30, -3)};
    EXPECT_DOUBLE_EQ(CalcSpreadMgn_MCX(one, g.risk, noNear(), {1, false}), 0);
    // No positions matching any risk row: no scan risk.
    const std::vector<Position> unknown{future("MCX", "SILVER", feb(), 30, 3)};
    EXPECT_DOUBLE_EQ(CalcScanRisk_MCX(unknown, SymbolRisk{}, true, noNear(), QuantityBasis::NetQtyTimesMultiplier)
                         .total,
                     0);
}

namespace {

// CRUDE, lot 100: short 1 lot of the 6000 call expiring 17 January, premium
// 150; risk per unit −5 and +3; short-option minimum 8 per unit.
struct ShortCall {
    std::vector<Position> positions{option("MCX", "CRUDE", QDate(2024, 1, 17), "CE", 6000, -100, -1)};
    SymbolRisk risk{{optionSeries("CRUDE", QDate(2024, 1, 17), 6000, "C", 150, {-5, 3}),
                     optionSeries("CRUDE", QDate(2024, 1, 17), 6000, "P", 40, {7, -7}, -0.4, ""),
                     spreadRate("CRUDE", "OPT", 8)}};
};

} // namespace

// Scan: A = 500, B = −300, SOM = −100 × 8 = −800: |SOM| decides, 800.
// Net option value: −100 × 150 (the short premium) adds 15000.
TEST(SpanMcx, ShortOptionMinimumAndNetOptionValue)
{
    const ShortCall c;
    const ScanRisk scan = CalcScanRisk_MCX(c.positions, c.risk, true, noNear(), QuantityBasis::NetQtyTimesMultiplier);
    EXPECT_DOUBLE_EQ(scan.total, 800);
    EXPECT_TRUE(scan.shortOptMinDominates);
    EXPECT_DOUBLE_EQ(CalcNetOptVal_MCX(c.positions, c.risk, workDay()), -15000);
    EXPECT_DOUBLE_EQ(CalcSpanMgn_MCX(c.positions, c.risk, true, noNear(), QuantityBasis::NetQtyTimesMultiplier,
                                     {1, false}),
                     800 + 15000);
    // A client without a PARTYMST row gets no short-option minimum.
    EXPECT_DOUBLE_EQ(
        CalcScanRisk_MCX(c.positions, c.risk, false, noNear(), QuantityBasis::NetQtyTimesMultiplier).total, 500);
}

// A call and a put of one strike net before the minimum is tested.
TEST(SpanMcx, CallsAndPutsOfOneStrikeNetInTheMinimum)
{
    const ShortCall c;
    struct Case {
        double putUnits;
        double som;
    } cases[] = {{+100, 0}, {-100, 1600}, {+40, 480}};
    for (const Case& k : cases) {
        std::vector<Position> positions = c.positions;
        positions.push_back(option("MCX", "CRUDE", QDate(2024, 1, 17), "PE", 6000, k.putUnits, k.putUnits / 100));
        // Scenarios: call −100 × (−5, 3), put q × (7, −7).
        const double a = 500 + k.putUnits * 7;
        const double b = -300 - k.putUnits * 7;
        const double worst = std::max(a, b);
        EXPECT_DOUBLE_EQ(
            CalcScanRisk_MCX(positions, c.risk, true, noNear(), QuantityBasis::NetQtyTimesMultiplier).total,
            std::max(worst, k.som))
            << "put " << k.putUnits;
    }
}

// An option expiring on the working date counts in the scan and the minimum,
// not in the net option value.
TEST(SpanMcx, OptionExpiringTodayHasNoNetOptionValue)
{
    ShortCall c;
    c.positions[0].expiry = workDay();
    c.risk = SymbolRisk{{optionSeries("CRUDE", workDay(), 6000, "C", 150, {-5, 3}), spreadRate("CRUDE", "OPT", 8)}};
    EXPECT_DOUBLE_EQ(
        CalcScanRisk_MCX(c.positions, c.risk, true, noNear(), QuantityBasis::NetQtyTimesMultiplier).total, 800);
    EXPECT_DOUBLE_EQ(CalcNetOptVal_MCX(c.positions, c.risk, workDay()), 0);
}

// A repeated minimum row is taken once: the same row as the spread rate.
TEST(SpanMcx, RepeatedMinimumRowCountsOnce)
{
    ShortCall c;
    std::vector<RiskRow> rows = c.risk.rows();
    rows.push_back(spreadRate("CRUDE", "OPT", 8));
    c.risk = SymbolRisk(rows);
    EXPECT_DOUBLE_EQ(
        CalcScanRisk_MCX(c.positions, c.risk, true, noNear(), QuantityBasis::NetQtyTimesMultiplier).total, 800);
}

// With "MGN_QTY" the scan follows the benefit lots; spread and net option
// value still follow the whole positions.
TEST(SpanMcx, BenefitQuantityBasisDrivesTheScanOnly)
{
    CalendarGold g;
    g.positions[0].mgnQty = 1;
    g.positions[1].mgnQty = -1;
    // Scenario 1: 1 × 100 − 1 × 90 = 10; scenario 2: −10.
    EXPECT_DOUBLE_EQ(CalcScanRisk_MCX(g.positions, g.risk, true, noNear(), QuantityBasis::MgnQty).total, 10);
    EXPECT_DOUBLE_EQ(CalcSpanMgn_MCX(g.positions, g.risk, true, noNear(), QuantityBasis::MgnQty, {1, false}),
                     10 + 1500);
}

// Options weigh in the spread with their delta, but only against the series
// rows after the first of a portfolio (INSTRUMENT_TYPE empty) of their own
// exchange.
TEST(SpanMcx, SpreadLotsOfOptionsAreDeltaWeighted)
{
    const SymbolRisk risk{{futuresRisk("GOLD", feb(), {}), spreadRate("GOLD", "OPT", 500),
                           optionSeries("GOLD", mar(), 60000, "C", 900, {}, 0.9, "C"),
                           optionSeries("GOLD", mar(), 61000, "C", 700, {}, 0.5, "")}};
    const std::vector<Position> positions{future("MCX", "GOLD", feb(), 40, 4),
                                          option("MCX", "GOLD", mar(), "CE", 61000, -60, -6),
                                          option("MCX", "GOLD", mar(), "CE", 60000, -50, -5)};
    // February +4; March −6 × 0.5 = −3 (the first row of the portfolio takes no part).
    EXPECT_DOUBLE_EQ(CalcSpreadMgn_MCX(positions, risk, noNear(), {1, false}), 3 * 500);
}
