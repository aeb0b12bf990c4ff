/*
 * Tests the time-window arithmetic and its pacing. AdvanceTimeWindow moves the displayed and
 * buffered spans to a clock time: a live window follows the clock, and a held window stays in
 * place until the buffer start overtakes it. CentreDisplayedWindow places an overview click within
 * the buffer. CRefreshPacer decides which timer ticks refresh. SystemWholeSecondsUtc supplies the
 * clock. A TimeWindow lists the displayed start and end, then the buffered start and end.
 */
#include "display/model/DisplayClock.h"
#include "display/model/RefreshPacer.h"
#include "display/model/TimeWindow.h"

#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

namespace {

constexpr double kNoon = 1118145600.0; // 2005-06-07 12:00:00 UTC

} // namespace

// The window counts as live when its displayed end equals the buffered end, and then the 60
// displayed seconds end at now. A held span stays where it is while only the buffer moves. If the
// new buffer start passes the held start, the span is pushed to begin at the buffer start: kNoon -
// 3600 becomes kNoon - 3598.
TEST(TimeWindow, AdvanceDecidesLiveHeldAndBufferStart)
{
    const struct {
        const char* name;
        TimeWindow before;
        double now;
        TimeWindow after;
    } cases[] = {
        // All four times start at 0, so the first refresh finds the window live.
        {"first refresh", {0, 0, 0, 0}, kNoon, {kNoon - 60, kNoon, kNoon - 3600, kNoon}},
        {"live follows the clock",
         {kNoon - 60, kNoon, kNoon - 3600, kNoon},
         kNoon + 2,
         {kNoon - 58, kNoon + 2, kNoon - 3598, kNoon + 2}},
        {"held stays",
         {kNoon - 1000, kNoon - 940, kNoon - 3600, kNoon},
         kNoon + 2,
         {kNoon - 1000, kNoon - 940, kNoon - 3598, kNoon + 2}},
        {"held reached by the buffer start",
         {kNoon - 3600, kNoon - 3540, kNoon - 3600, kNoon},
         kNoon + 2,
         {kNoon - 3598, kNoon - 3538, kNoon - 3598, kNoon + 2}},
    };
    for (const auto& c : cases) {
        TimeWindow window = c.before;
        AdvanceTimeWindow(window, c.now, 60, 3600);
        EXPECT_EQ(window, c.after) << c.name;
    }
}

TEST(TimeWindow, DelayedLiveEdgeOfTheExample)
{
    // 12:00:30.700 with DELAY 12: the clock gives whole seconds, the window ends at 12:00:18.
    TimeWindow window;
    // floor(kNoon + 30.7) is kNoon + 30, and minus 12 gives kNoon + 18. The displayed start is 60
    // s earlier, at kNoon - 42, and the buffer start is kNoon + 18 - 3600 = kNoon - 3582.
    AdvanceTimeWindow(window, std::floor(kNoon + 30.7) - 12, 60, 3600);
    EXPECT_EQ(window, (TimeWindow{kNoon - 42, kNoon + 18, kNoon - 3582, kNoon + 18}));
}

// The held span starts 10 s after the buffer start, and each refresh moves the buffer start on by
// 1 s. At second 10 the two starts are equal, so the span stays. From second 11 on, the span sits
// at the buffer start.
TEST(TimeWindow, HeldWindowMovesToTheBufferStartOnTheEleventhRefresh)
{
    TimeWindow window{kNoon - 3590, kNoon - 3530, kNoon - 3600, kNoon};
    for (int second = 1; second <= 10; ++second) {
        AdvanceTimeWindow(window, kNoon + second, 60, 3600);
        ASSERT_EQ(window.displayedStart, kNoon - 3590) << second;
    }
    for (int second = 11; second <= 14; ++second) {
        AdvanceTimeWindow(window, kNoon + second, 60, 3600);
        EXPECT_EQ(window.displayedStart, window.bufferedStart) << second;
        EXPECT_EQ(window.displayedEnd, window.bufferedStart + 60) << second;
    }
}

// The start is t - 30 rounded down to a whole second: kNoon - 1799.5 gives kNoon - 1830. A span
// that would run past the buffer end becomes live, ending at kNoon. One that would start before
// the buffer starts at the buffer start. The buffer itself is unchanged.
TEST(TimeWindow, OverviewClickCentresTheWindowWithinTheBuffer)
{
    const TimeWindow buffer{kNoon - 60, kNoon, kNoon - 3600, kNoon};
    const struct {
        const char* name;
        double t;
        double d0;
        double d1;
    } cases[] = {
        {"middle: held", kNoon - 1800, kNoon - 1830, kNoon - 1770},
        {"half a second: start on a whole second", kNoon - 1799.5, kNoon - 1830, kNoon - 1770},
        {"near the end: live again", kNoon - 10, kNoon - 60, kNoon},
        {"near the start: at the buffer start", kNoon - 3590, kNoon - 3600, kNoon - 3540},
    };
    for (const auto& c : cases) {
        TimeWindow window = buffer;
        CentreDisplayedWindow(window, c.t, 60);
        EXPECT_EQ(window.displayedStart, c.d0) << c.name;
        EXPECT_EQ(window.displayedEnd, c.d1) << c.name;
        EXPECT_EQ(window.bufferedStart, buffer.bufferedStart) << c.name;
    }
}

// After Restart, the first tick refreshes, and each later refresh comes refreshTime + 1 ticks
// after the one before. With 1, ticks 1, 3, 5 and so on refresh; with 5, ticks 1, 7 and 13; with
// 60, only tick 1 within 14 ticks.
TEST(RefreshPacer, RefreshesAtTheFirstTickThenEveryRefreshTimePlusOne)
{
    const struct {
        int refreshTime;
        std::vector<int> ticks;
    } cases[] = {
        {1, {1, 3, 5, 7, 9, 11, 13}},
        {5, {1, 7, 13}},
        {60, {1}},
    };
    for (const auto& c : cases) {
        CRefreshPacer pacer;
        pacer.Restart();
        std::vector<int> refreshed;
        for (int tick = 1; tick <= 14; ++tick)
            if (pacer.Tick(c.refreshTime))
                refreshed.push_back(tick);
        EXPECT_EQ(refreshed, c.ticks) << c.refreshTime;
    }
}

// The result must be a whole number, and it must lie within one second after the time(nullptr)
// value read just before it.
TEST(DisplayClock, SystemTimeInWholeSeconds)
{
    const double before = static_cast<double>(std::time(nullptr));
    const double now = SystemWholeSecondsUtc();
    EXPECT_EQ(now, std::floor(now));
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 1);
}
