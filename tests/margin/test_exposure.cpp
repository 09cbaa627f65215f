/*
 * Checks the exposure margin calculations on positions, percentages and risk rows built in memory,
 * with no database. The MCX function works from each position's stored exposure value and a
 * percentage matched by exchange and expiry. The NCDEX function prices quantities from the risk
 * rows and halves the rate on paired calendar legs. The client function applies one percentage
 * across the positions it is given. Expected amounts are worked out by hand, so a change in
 * matching, pairing, rounding or pricing shows up as a different number.
 */
#include "margin/exposure.h"
#include "tests/margin/marginfixture.h"

#include <gtest/gtest.h>
#include <vector>

using namespace margin;
using namespace mt;

namespace {

// Takes the position by value, so the fixture's result can be given an exposure value inside an
// initializer list.
Position valued(Position p, double expo)
{
    p.expo = expo;
    return p;
}

// The symbol is fixed to GOLD, so rows differ just in exchange, expiry and rate.
ExposurePercent percent(const QString& exchange, const QDate& expiry, std::optional<double> value)
{
    ExposurePercent e;
    e.instrument = "GOLD";
    e.exchange = exchange;
    e.expiry = expiry;
    e.percent = value;
    return e;
}

// With no near expiry set, calendar pairing stays possible for the first leg.
PassDates noNear()
{
    return {workDay(), std::nullopt};
}

} // namespace

// 5 % of +300000 in February and −100000 in March: |15000 − 5000| per lot.
TEST(ExposureMcx, SignedSumOverExpiriesPerLot)
{
    const std::vector<Position> positions{valued(future("MCX", "GOLD", feb(), 30, 3), 300000),
                                          valued(future("MCX", "GOLD", mar(), -10, -1), -100000),
                                          valued(future("MCX", "GOLD", apr(), 10, 1), 999999)};
    const std::vector<ExposurePercent> percents{percent("MCX", feb(), 5), percent("MCX", mar(), 5),
                                                percent("", apr(), 5), percent("MCX", QDate(2024, 4, 30), 5)};
    EXPECT_DOUBLE_EQ(CalcExpoMgn_MCX(positions, percents, mcxExposureLotSize(10.0)), 1000);
    // A missing contract lot size counts as 1, so the whole 10000 remains.
    EXPECT_DOUBLE_EQ(CalcExpoMgn_MCX(positions, percents, mcxExposureLotSize(std::nullopt)), 10000);
    EXPECT_DOUBLE_EQ(CalcExpoMgn_MCX(positions, {}, 1), 0);
}

TEST(ExposureMcx, OppositeEqualValuesCancel)
{
    const std::vector<Position> positions{valued(future("MCX", "GOLD", feb(), 20, 2), 200000),
                                          valued(future("MCX", "GOLD", mar(), -20, -2), -200000)};
    const std::vector<ExposurePercent> percents{percent("MCX", feb(), 5), percent("MCX", mar(), 5)};
    // Signs are kept until after the sum: 10000 − 10000 = 0, where absolute values would give
    // 20000.
    EXPECT_DOUBLE_EQ(CalcExpoMgn_MCX(positions, percents, 1), 0);
}

// The result is used as a divisor, so zero and negative sizes become 1, and a fraction is brought
// down to a whole number.
TEST(ExposureMcx, LotSizeIsAPositiveWholeNumber)
{
    EXPECT_DOUBLE_EQ(mcxExposureLotSize(100.0), 100);
    EXPECT_DOUBLE_EQ(mcxExposureLotSize(2.5), 2);
    EXPECT_DOUBLE_EQ(mcxExposureLotSize(0.0), 1);
    EXPECT_DOUBLE_EQ(mcxExposureLotSize(-5.0), 1);
}

namespace {

// SOYBEAN at 4 %: long 10 in February (price 5000), short 4 in March (5100).
struct SoybeanExposure {
    std::vector<Position> positions{future("NCDEX", "SOYBEAN", feb(), 10, 10),
                                    future("NCDEX", "SOYBEAN", mar(), -4, -4)};
    // Each expiry has its own futures price, while the physical price of 4400 is what short
    // options are charged on. The scenario row for February carries no price and must not disturb
    // the lookup.
    SymbolRisk risk{{futuresPrice("SOYBEAN", feb(), 5000), futuresPrice("SOYBEAN", mar(), 5100),
                     futuresRisk("SOYBEAN", feb(), {1, 2}), physicalPrice("SOYBEAN", 4400)}};
};

} // namespace

TEST(ExposureNcdex, CalendarPairsAtHalfRate)
{
    const SoybeanExposure s;
    struct Case {
        const char* what;
        bool considerSpread;
        std::optional<QDate> near;
        double expected;
    } cases[] = {
        // 4 paired at 4 × 4 × 5100 / 200 = 408, the other 6 at 6 × 4 % × 5000 = 1200.
        {"box ticked", true, std::nullopt, 1608},
        // Both legs at the full rate: 2000 + 816.
        {"box cleared", false, std::nullopt, 2816},
        // With a near expiry the first leg pairs with nothing.
        {"near expiry given", true, feb(), 2816},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CalcExpoMgn_NCDEX(s.positions, {}, s.risk, 4.0, {workDay(), c.near}, c.considerSpread),
                         c.expected)
            << c.what;
    }
    // Without a percentage there is no charge, even though positions and prices are present.
    EXPECT_DOUBLE_EQ(CalcExpoMgn_NCDEX(s.positions, {}, s.risk, std::nullopt, noNear(), true), 0);
}

// Short option series at the underlying price; long ones offset nothing.
TEST(ExposureNcdex, ShortOptionsAtTheUnderlyingPrice)
{
    const SoybeanExposure s;
    // The long 3 puts share March with the short 5 calls; netting them would leave 2 there instead
    // of 5.
    std::vector<TradeLot> trades{optionTrade("SOYBEAN", mar(), "CE", 4000, -5),
                                 optionTrade("SOYBEAN", mar(), "PE", 4000, 3),
                                 optionTrade("SOYBEAN", apr(), "PE", 3800, -2)};
    TradeLot carried = optionTrade("SOYBEAN", apr(), "CE", 3800, -50);
    // A carried trade is left out of the short quantity. If counted, these 50 would add 50 × 4 % ×
    // 4400 = 8800.
    carried.carried = true;
    trades.push_back(carried);
    // (5 + 2) × 4 % × 4400 = 1232, on top of the futures' 1608.
    EXPECT_DOUBLE_EQ(CalcExpoMgn_NCDEX(s.positions, trades, s.risk, 4.0, noNear(), true), 1608 + 1232);
}

// Every expiry is charged, however many the client holds (eight longs here).
TEST(ExposureNcdex, EveryExpiryIsCharged)
{
    std::vector<Position> positions;
    std::vector<RiskRow> rows;
    // All legs are long, so nothing pairs although spreads are considered, and each costs 1 × 4 %
    // × 1000 = 40.
    for (int m = 0; m < 8; ++m) {
        const QDate expiry = feb().addMonths(m);
        positions.push_back(future("NCDEX", "SOYBEAN", expiry, 1, 1));
        rows.push_back(futuresPrice("SOYBEAN", expiry, 1000));
    }
    EXPECT_DOUBLE_EQ(CalcExpoMgn_NCDEX(positions, {}, SymbolRisk(rows), 4.0, noNear(), true), 8 * 40);
}

// A leg pairs with the five legs after it at most: February pairs with
// nothing, March with August (priced at August's month).
TEST(ExposureNcdex, PairingReachesFiveLegsAhead)
{
    std::vector<Position> positions;
    std::vector<RiskRow> rows;
    for (int m = 0; m < 7; ++m) {
        const QDate expiry = feb().addMonths(m);
        // Six shorts from February to July face a single long in August. August is six legs after
        // February, out of its reach, and five after March, which uses up the one lot; April to
        // July then find nothing left to pair with.
        const double qty = m == 6 ? 1 : -1;
        positions.push_back(future("NCDEX", "SOYBEAN", expiry, qty, qty));
        rows.push_back(futuresPrice("SOYBEAN", expiry, 1000.0 * (m + 1)));
    }
    // Paired: 1 × 4 × 7000 / 200 = 140; full rate: February 40, April to July
    // 120 + 160 + 200 + 240.
    EXPECT_DOUBLE_EQ(CalcExpoMgn_NCDEX(positions, {}, SymbolRisk(rows), 4.0, noNear(), true),
                     140 + 40 + 120 + 160 + 200 + 240);
}

// Quantity × multiplier is rounded to a whole number, halves to even.
TEST(ExposureNcdex, QuantityRoundsHalfToEven)
{
    std::vector<Position> positions{future("NCDEX", "SOYBEAN", feb(), 5, 5), future("NCDEX", "SOYBEAN", mar(), 7, 7)};
    // Halving the multiplier puts both products exactly on a half, 2.5 and 3.5. Rounding halves up
    // would give 3 + 4 = 7 and a charge of 280.
    for (Position& p : positions)
        p.multiplier = 0.5;
    const SymbolRisk risk{{futuresPrice("SOYBEAN", feb(), 1000), futuresPrice("SOYBEAN", mar(), 1000)}};
    // 2.5 -> 2 and 3.5 -> 4: 6 × 40.
    EXPECT_DOUBLE_EQ(CalcExpoMgn_NCDEX(positions, {}, risk, 4.0, noNear(), true), 240);
}

TEST(ExposureClient, AbsoluteValuesUnlessTheyCancel)
{
    const std::vector<Position> cancelling{valued(future("MCX", "GOLD", feb(), 10, 1), 100000),
                                           valued(future("MCX", "GOLD", mar(), -10, -1), -100000)};
    const std::vector<Position> netLong{valued(future("MCX", "GOLD", feb(), 15, 1), 150000),
                                        valued(future("MCX", "GOLD", mar(), -5, -1), -50000)};
    EXPECT_DOUBLE_EQ(CalcClientExpoMgn(cancelling, 2.0), 0);
    // The values add without their signs: 2 % of 150000 + 50000 is 4000, whereas the net 100000
    // would give 2000. The net matters just for the zero test, as the cancelling pair above shows.
    EXPECT_DOUBLE_EQ(CalcClientExpoMgn(netLong, 2.0), 4000);
    EXPECT_DOUBLE_EQ(CalcClientExpoMgn(netLong, 0.0), 0);
    // A missing client percentage gives the same result as a zero one.
    EXPECT_DOUBLE_EQ(CalcClientExpoMgn(netLong, std::nullopt), 0);
}
