#include "editor/PushSchedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using vorlund::PushSchedule;
using vorlund::TickPlan;

constexpr TickPlan nothing{};
constexpr TickPlan loadOnly{ true, false, false, false };
constexpr TickPlan meterOnly{ false, true, false, false };
constexpr TickPlan meterAndWiring{ false, true, true, false };
constexpr TickPlan everyScript{ false, true, true, true };

// The plans of the ticks that start at tickCount 0, 1, 2, ...
std::vector<TickPlan> run (PushSchedule& schedule, int ticks)
{
    std::vector<TickPlan> plans;
    for (int i = 0; i < ticks; ++i)
        plans.push_back (schedule.nextTick());
    return plans;
}

struct Totals
{
    int loads = 0, meter = 0, wiring = 0, parameters = 0;
};

Totals count (const std::vector<TickPlan>& plans)
{
    Totals t;
    for (const auto& p : plans)
    {
        t.loads += p.loadPage;
        t.meter += p.meterScript;
        t.wiring += p.wiringScript;
        t.parameters += p.parameterScript;
    }
    return t;
}

TEST (PushSchedule, PageLoadedByResizedGetsEveryWindowFromTheFirstTick)
{
    PushSchedule schedule;
    EXPECT_TRUE (schedule.loadOnResize (true));

    const auto plans = run (schedule, 200);
    for (int tick = 0; tick < 200; ++tick)
    {
        const auto expected = tick <= 3    ? meterAndWiring
                              : tick <= 30 ? everyScript
                              : tick <= 59 ? meterAndWiring
                                           : meterOnly;
        EXPECT_EQ (plans[static_cast<size_t> (tick)], expected) << "tickCount " << tick;
    }

    const auto totals = count (plans);
    EXPECT_EQ (totals.loads, 0);
    EXPECT_EQ (totals.meter, 200);
    EXPECT_EQ (totals.wiring, 60);
    EXPECT_EQ (totals.parameters, 27);
}

TEST (PushSchedule, PageWithoutAPeerIsLoadedOnTheSixteenthTickAndPushedAfterwards)
{
    PushSchedule schedule;
    EXPECT_FALSE (schedule.loadOnResize (false));

    const auto plans = run (schedule, 200);
    for (int tick = 0; tick < 200; ++tick)
    {
        const auto expected = tick <= 14   ? nothing
                              : tick == 15 ? loadOnly
                              : tick <= 30 ? everyScript
                              : tick <= 59 ? meterAndWiring
                                           : meterOnly;
        EXPECT_EQ (plans[static_cast<size_t> (tick)], expected) << "tickCount " << tick;
    }

    const auto totals = count (plans);
    EXPECT_EQ (totals.loads, 1);
    EXPECT_EQ (totals.wiring, 44);
    EXPECT_EQ (totals.parameters, 15);
    EXPECT_TRUE (schedule.isPageLoaded());
}

TEST (PushSchedule, ResizedWithAPeerAfterSomeTicksLoadsAndTheNextTicksFollowTheirCount)
{
    PushSchedule schedule;
    EXPECT_FALSE (schedule.loadOnResize (false));
    for (const auto& plan : run (schedule, 6))
        EXPECT_EQ (plan, nothing);

    EXPECT_TRUE (schedule.loadOnResize (true));
    EXPECT_EQ (schedule.nextTick(), everyScript); // tickCount 6

    const auto rest = count (run (schedule, 100));
    EXPECT_EQ (rest.loads, 0);
    EXPECT_EQ (rest.wiring, 60 - 7);
    EXPECT_EQ (rest.parameters, 27 - 3);
}

TEST (PushSchedule, LoadsThePageExactlyOnceWhicheverWayComesFirst)
{
    PushSchedule resizedFirst;
    EXPECT_TRUE (resizedFirst.loadOnResize (true));
    EXPECT_FALSE (resizedFirst.loadOnResize (true));
    EXPECT_EQ (count (run (resizedFirst, 100)).loads, 0);

    PushSchedule timerFirst;
    EXPECT_EQ (count (run (timerFirst, 16)).loads, 1);
    EXPECT_FALSE (timerFirst.loadOnResize (true));
    EXPECT_EQ (count (run (timerFirst, 100)).loads, 0);
}

// A page that finishes loading after the windows closed (a slow first load,
// or the page coming back after the web view blanked it) is wired and given
// the parameter values again, exactly as a page loaded on the first tick.
TEST (PushSchedule, APageThatFinishesLoadingLateOpensEveryWindowAgain)
{
    const int lateTicks[] = { 20, 45, 200 };
    for (const auto late : lateTicks)
    {
        PushSchedule schedule;
        EXPECT_TRUE (schedule.loadOnResize (true));
        run (schedule, late);

        schedule.pageFinishedLoading();
        const auto totals = count (run (schedule, 200));
        EXPECT_EQ (totals.loads, 0) << late;
        EXPECT_EQ (totals.meter, 200) << late;
        EXPECT_EQ (totals.wiring, 60) << late;
        EXPECT_EQ (totals.parameters, 27) << late;
    }
}

TEST (PushSchedule, AFinishedLoadBeforeTheEditorNavigatesChangesNothing)
{
    PushSchedule schedule;
    run (schedule, 10);
    schedule.pageFinishedLoading(); // the web view's own blank page
    const auto plans = run (schedule, 6);
    EXPECT_EQ (plans[5], loadOnly); // still the sixteenth tick
}

TEST (PushSchedule, NeverWrapsBackIntoTheEarlyWindows)
{
    PushSchedule schedule;
    schedule.loadOnResize (true);
    for (int i = 0; i < 3'000'000; ++i)
        schedule.nextTick();

    EXPECT_EQ (count (run (schedule, 1000)).meter, 1000);
    EXPECT_EQ (schedule.nextTick(), meterOnly);
    EXPECT_GE (schedule.ticks(), 60);
}

} // namespace
