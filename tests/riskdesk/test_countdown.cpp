/*
 * Checks the refresh countdown's arithmetic and texts, and how a company name sets the flags of an
 * Edition, with no window or database. CountdownSeconds turns the reference time into seconds, and
 * a RefreshCountdown then counts them down one tick at a time.
 */
#include "riskdesk/countdown.h"
#include "foundation/context/edition.h"

#include <gtest/gtest.h>

// The reference time is multiplied by 10 or by 60. Without ydk the start takes 10 and the wait
// after a cycle 60, so 2 gives 20 and 120; with ydk the two change places. Leaving the parameter
// screen takes 60 in both cases.
TEST(Countdown, FactorsByMomentAndEdition)
{
    using M = CountdownMoment;
    struct Case {
        double refTime;
        bool ydk;
        M moment;
        qint32 seconds;
    } cases[] = {
        {2, false, M::Startup, 20},   {2, false, M::AfterCycle, 120},
        {2, true, M::Startup, 120},   {2, true, M::AfterCycle, 20},
        {0.5, false, M::Startup, 5},  {0.5, false, M::AfterCycle, 30},
        {0.5, true, M::Startup, 30},  {0.5, true, M::AfterCycle, 5},
        {0.5, false, M::ParameterScreenExit, 30}, {0.5, true, M::ParameterScreenExit, 30},
        {2.25, false, M::Startup, 22}, // 22.5: a half goes to the even neighbour
        {2.35, false, M::Startup, 24}, // 23.5
        {0, false, M::AfterCycle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refTime << (c.ydk ? " YDK" : "") << int(c.moment));
        EXPECT_EQ(CountdownSeconds(c.refTime, c.ydk, c.moment), c.seconds);
    }
}

// A tick lowers the value first and then reports whether it is exactly zero, so one interval
// starts one cycle, however many ticks follow.
TEST(Countdown, OnlyTheTickReachingZeroIsDue)
{
    RefreshCountdown count;
    count.set(3);
    EXPECT_FALSE(count.tick());
    EXPECT_FALSE(count.tick());
    EXPECT_TRUE(count.tick());
    // Ticks that come in while the cycle runs go below zero and start nothing.
    EXPECT_FALSE(count.tick());
    EXPECT_EQ(count.value(), -1);
    // The interval last set is remembered apart from the running value, so the count goes from -1
    // back to 3.
    count.restartLastInterval();
    EXPECT_EQ(count.value(), 3);

    // The first tick already takes 0 to -1, past the only value that counts as due.
    count.set(0); // an interval of 0 never comes due again
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(count.tick());
    EXPECT_EQ(count.value(), -5);
    EXPECT_EQ(TickCountdownText(-5), "Next Import will start in: -5");
    EXPECT_EQ(StartupCountdownText(20), "Next Data Refresh will start in: 20");
    EXPECT_EQ(AfterCycleCountdownText(120), "Data Refresh in: 120");
}

// A flag depends on how the name begins, and a leading space or dash counts as part of it. Flags
// can overlap: DOVR Comm sets both dov and dovr. The ydkPortfolio flag accepts the small and the
// capital spelling, while ydk does not accept small letters.
TEST(Edition, PrefixesAreCaseSensitive)
{
    struct Case {
        const char* name;
        bool Edition::*flag;
        bool expected;
    } cases[] = {
        {"YDK Capital", &Edition::ydk, true},
        {"ydk portfolio ltd", &Edition::ydk, false},
        {"ydk portfolio ltd", &Edition::ydkPortfolio, true},
        {"YDK PORTFOLIO LTD", &Edition::ydkPortfolio, true},
        {"YDK Securities", &Edition::ydkPortfolio, false},
        {"DOVR Comm", &Edition::dov, true},
        {"DOVR Comm", &Edition::dovr, true},
        {"DOV Comm", &Edition::dovr, false},
        {"ZERV Traders", &Edition::zerv, true},
        {" ZERV Traders", &Edition::zerv, false},
        {"-ZERV Traders", &Edition::zerv, false},
        {"-ZERV Traders", &Edition::dashZerv, true},
        {"ED Kapoor", &Edition::edK, true},
        {"EDK", &Edition::edK, false},
        {"KELDAN", &Edition::keldan, true},
        {"Keldan", &Edition::keldan, false},
        {"MURO", &Edition::muro, true},
        {"GORLA Bros", &Edition::gorla, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case holds a pointer to the one flag it checks, so the other flags of the same name
        // are not looked at.
        EXPECT_EQ(Edition::fromCompanyName(c.name).*(c.flag), c.expected);
    }
}
