#include "foundation/con3.h"
#include "riskdesk/desk.h"
#include "riskdesk/refreshcycle.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct FakeHost : RefreshHost {
    bool savedOnly = false;
    int timerStops = 0;
    int displays = 0;
    std::function<void()> duringDisplay;

    bool showSavedDataOnly() const override { return savedOnly; }
    void stopRefreshTimer() override { ++timerStops; }
    void displayStoredData() override
    {
        ++displays;
        if (duringDisplay)
            duringDisplay();
    }
    void showCaptureResult(const CaptureResult&) override {}
};

} // namespace

TEST(RefreshCycle, NeverRunsInsideItself)
{
    Con3 con;
    Desk desk;
    RefreshCycle cycle(con, desk);
    FakeHost host;
    RefreshCycle::Outcome nested = RefreshCycle::Outcome::Ran;
    host.duringDisplay = [&] {
        EXPECT_TRUE(cycle.isRunning());
        nested = cycle.run(host);
    };
    EXPECT_EQ(cycle.run(host), RefreshCycle::Outcome::Ran);
    EXPECT_EQ(nested, RefreshCycle::Outcome::AlreadyRunning);
    EXPECT_EQ(host.displays, 1);
    EXPECT_EQ(host.timerStops, 1);
    EXPECT_FALSE(cycle.isRunning());
}

TEST(RefreshCycle, ErrorEndsTheRunWithItsStep)
{
    Con3 con;
    Desk desk;
    RefreshCycle cycle(con, desk);
    FakeHost host;
    host.duringDisplay = [] { throw DbError("no such table: CLIENT_SUMM"); };
    EXPECT_THROW(cycle.run(host), DbError);
    EXPECT_EQ(desk.StepNo, "22");
    EXPECT_FALSE(cycle.isRunning()); // the next run may start
    host.duringDisplay = {};
    EXPECT_EQ(cycle.run(host), RefreshCycle::Outcome::Ran);
}

TEST(RefreshCycle, SavedDataOnlyKeepsTheTimerRunning)
{
    Con3 con;
    Desk desk;
    RefreshCycle cycle(con, desk);
    FakeHost host;
    host.savedOnly = true;
    cycle.run(host);
    EXPECT_EQ(host.timerStops, 0);
    EXPECT_EQ(host.displays, 1);
}
