#include "margin/spanncdex.h"
#include "tests/margin/marginfixture.h"

#include <gtest/gtest.h>
#include <vector>

using namespace margin;
using namespace mt;

namespace {

PassDates noNear()
{
    return {workDay(), std::nullopt};
}

// SOYBEAN: long 10 in February, short 10 in March; risk per unit ±50 and
// ±45; spread rate 12 per unit.
struct Soybean {
    std::vector<Position> positions{future("NCDEX", "SOYBEAN", feb(), 10, 10),
                                    future("NCDEX", "SOYBEAN", mar(), -10, -10)};
    std::vector<TradeLot> trades{trade("SOYBEAN", feb(), 10), trade("SOYBEAN", mar(), -10)};
    SymbolRisk risk{{futuresRisk("SOYBEAN", feb(), {50, -50}), futuresRisk("SOYBEAN", mar(), {45, -45}),
                     futuresPrice("SOYBEAN", feb(), 4500), spreadRate("SOYBEAN", "FUT", 12),
                     optionSeries("SOYBEAN", mar(), 4000, "C", 30, {})}};
};

} // namespace

// Scan: 500 − 450 = 50 in scenario 1; spread: 10 × 12 = 120.
TEST(SpanNcdex, CalendarSpread)
{
    const Soybean s;
    const ScanRisk scan = CalcScanRisk_NCDEX(s.positions, s.risk, noNear());
    EXPECT_DOUBLE_EQ(scan.total, 50);
    EXPECT_FALSE(scan.shortOptMinDominates);
    EXPECT_DOUBLE_EQ(CalcSpreadMgn_NCDEX(s.trades, s.risk, noNear()), 120);
    EXPECT_DOUBLE_EQ(CalcSpanMgn_NCDEX(s.positions, s.trades, s.risk, noNear()), 170);
}

// Near expiry February: it is scanned alone (500) and the March short (450)
// has no partner, so there is no spread.
TEST(SpanNcdex, NearExpiryIsScannedAloneAndLeftOutOfTheSpread)
{
    const Soybean s;
    const PassDates near{workDay(), feb()};
    EXPECT_DOUBLE_EQ(CalcScanRisk_NCDEX(s.positions, s.risk, near).total, 500 + 450);
    EXPECT_DOUBLE_EQ(CalcSpreadMgn_NCDEX(s.trades, s.risk, near), 0);
}

// When every scenario of the other expiries is a gain the scan is 0 and the
// spread charge of this call is dropped.
TEST(SpanNcdex, GainsEverywhereDropTheSpread)
{
    Soybean s;
    RiskRow february = futuresRisk("SOYBEAN", feb(), {});
    RiskRow march = futuresRisk("SOYBEAN", mar(), {});
    february.scenarios.fill(-50);
    march.scenarios.fill(45);
    s.risk = SymbolRisk{{february, march, spreadRate("SOYBEAN", "FUT", 12)}};
    const ScanRisk scan = CalcScanRisk_NCDEX(s.positions, s.risk, noNear());
    EXPECT_DOUBLE_EQ(scan.total, 0);
    EXPECT_TRUE(scan.shortOptMinDominates);
    EXPECT_DOUBLE_EQ(CalcSpanMgn_NCDEX(s.positions, s.trades, s.risk, noNear()), 0);
}

// Only option trades: no scan, no spread; the margin is minus the net option
// value (long 5 calls at 30: −150).
TEST(SpanNcdex, OnlyLongOptionsGiveANegativeMargin)
{
    const Soybean s;
    const std::vector<Position> positions{option("NCDEX", "SOYBEAN", mar(), "CE", 4000, 5, 5)};
    const std::vector<TradeLot> trades{optionTrade("SOYBEAN", mar(), "CE", 4000, 5)};
    EXPECT_DOUBLE_EQ(CalcNetOptVal_NCDEX(trades, s.risk, workDay()), 150);
    EXPECT_DOUBLE_EQ(CalcSpanMgn_NCDEX(positions, trades, s.risk, noNear()), -150);
}

// Which trades the net option value and the spread take.
TEST(SpanNcdex, TradesTakenByNetOptionValueAndSpread)
{
    const Soybean s;
    struct Case {
        const char* what;
        TradeLot extra;
        double optionValue;
        double spread;
    };
    TradeLot carriedCall = optionTrade("SOYBEAN", mar(), "CE", 4000, 5);
    carriedCall.carried = true;
    TradeLot callOfOtherDate = optionTrade("SOYBEAN", QDate(2024, 3, 28), "CE", 4000, 5);
    TradeLot laterFuture = trade("SOYBEAN", mar(), 4);
    laterFuture.tradedByWorkDate = false;
    const Case cases[] = {
        {"a call", optionTrade("SOYBEAN", mar(), "CE", 4000, 5), 150, 120},
        {"a carried call", carriedCall, 0, 120},
        // The net option value matches the exact expiry date, not the month.
        {"a call of another date", callOfOtherDate, 0, 120},
        // A future traded after the working date still nets: March −6.
        {"a later future", laterFuture, 0, 72},
    };
    for (const Case& c : cases) {
        std::vector<TradeLot> trades = s.trades;
        trades.push_back(c.extra);
        EXPECT_DOUBLE_EQ(CalcNetOptVal_NCDEX(trades, s.risk, workDay()), c.optionValue) << c.what;
        EXPECT_DOUBLE_EQ(CalcSpreadMgn_NCDEX(trades, s.risk, noNear()), c.spread) << c.what;
    }
}

// Two expiries are needed among the trades done by the working date; carried
// rows count there, though not in the quantities.
TEST(SpanNcdex, SpreadNeedsTwoExpiriesTradedByTheWorkingDate)
{
    const Soybean s;
    std::vector<TradeLot> trades = s.trades;
    trades[1].tradedByWorkDate = false;
    EXPECT_DOUBLE_EQ(CalcSpreadMgn_NCDEX(trades, s.risk, noNear()), 0);

    TradeLot carried = trade("SOYBEAN", apr(), -20);
    carried.carried = true;
    trades.push_back(carried);
    EXPECT_DOUBLE_EQ(CalcSpreadMgn_NCDEX(trades, s.risk, noNear()), 120);
}
