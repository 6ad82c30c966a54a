/*
 * Checks how long the shell's loop may wait before a movie tick has work. The first three tests
 * feed hand-written timings and clock readings to msUntilTickActs and roundWaitMs and compare the
 * waits with worked values. The last one runs a TestMovie on a manual clock and compares each
 * predicted wait with what tick() then changes. That run needs thePlatform to point at the clock's
 * platform object before the movie is made, and the prediction has to be read before the tick.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/TickDeadline.h"
#include "platform/Clock.h"
#include "tests/app/TestMovie.h"

namespace kestrel::app {
namespace {

// Each deadline is the last time plus its period, less the current time. In the row with all
// three, the step falls at 1000 + 33, idle at 1010 + 16 and rollover at 990 + 50; at 1015 the
// nearest is idle, 11 ms away.
TEST(TickDeadline, TheNearestOfFrameIdleAndRolloverFromTheLastTimeEachActed) {
    // The wrap row needs the extreme values: from kMax - 40 to the minimum plus 9 is 50 ms on a
    // wrapping clock, which leaves 50 of the 100 ms period at tempo 10.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* what;
        TickTiming timing; // tempo, lastFrame, idlePeriod, lastIdle, rolloverPeriod, lastRollover
        int32_t nowMs;
        std::optional<int32_t> expected;
    } cases[] = {
        {"tempo 30 steps 33 ms after the last step", {30, 1000, 0, 0, 0, 0}, 1010, 23},
        {"a step that is late is due at once", {30, 1000, 0, 0, 0, 0}, 1050, 0},
        {"tempo 1000 and above steps every tick", {1000, 1000, 0, 0, 0, 0}, 1000, 0},
        {"tempo 0 never steps", {0, 1000, 0, 0, 0, 0}, 1000, std::nullopt},
        {"idle every tick of 1/60 s: 16 ms", {0, 0, 1, 1000, 0, 0}, 1004, 12},
        {"idle every 7 ticks: 116 ms", {0, 0, 7, 1000, 0, 0}, 1000, 116},
        {"rollover every 2 ticks: 33 ms", {0, 0, 0, 0, 2, 1000}, 1000, 33},
        {"the nearest of the three", {30, 1000, 1, 1010, 3, 990}, 1015, 11},
        {"idle and rollover switched off by a period of 0 or less", {0, 0, -1, 0, 0, 0}, 5, std::nullopt},
        {"across the clock's wrap", {10, kMax - 40, 0, 0, 0, 0}, std::numeric_limits<int32_t>::min() + 9, 50},
        {"a period longer than the wait can hold",
         {0, 0, kMax, 0, 0, 0},
         0,
         static_cast<int32_t>(int64_t{kMax} * 1000 / 60)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msUntilTickActs(c.timing, c.nowMs), c.expected) << c.what;
}

// The merge window opens at the first deadline and stays there. In the last row idle is due at
// 1032, the step at 1033 and rollover at 1034; from 1020 the answer is 13, since 1034 lies two
// past the first.
TEST(TickDeadline, WhatFallsDueWithinTheMergeIsWaitedForToo) {
    struct Case {
        const char* what;
        TickTiming timing; // tempo, lastFrame, idlePeriod, lastIdle, rolloverPeriod, lastRollover
        int32_t nowMs, mergeMs;
        std::optional<int32_t> expected;
    } cases[] = {
        {"idle at 32 ms waits for the step at 33", {30, 1000, 1, 1016, 1, 1016}, 1020, 1, 13},
        {"without the merge, idle first", {30, 1000, 1, 1016, 1, 1016}, 1020, 0, 12},
        {"two milliseconds apart: idle first", {30, 1000, 1, 1015, 0, 0}, 1020, 1, 11},
        {"a late tick waits one millisecond for the next", {30, 1000, 1, 990, 0, 0}, 1032, 1, 1},
        {"nothing else due: the first", {30, 1000, 0, 0, 0, 0}, 1010, 1, 23},
        {"within the merge of the first only, not chained", {30, 1000, 1, 1016, 2, 1001}, 1020, 1, 13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msUntilTickActs(c.timing, c.nowMs, c.mergeMs), c.expected) << c.what;
}

// The lower bound keeps a late or immediate deadline from turning the loop into a busy spin, and
// the upper one limits a distant deadline, even one beyond 32 bits, to 100 ms.
TEST(TickDeadline, TheLoopWaitsAtLeastOneMillisecondAndAtMostAHundred) {
    const struct {
        int64_t untilDueMs;
        int32_t expected;
    } cases[] = {{0, 1}, {-40, 1}, {1, 1}, {2, 2}, {33, 33}, {100, 100}, {101, 100}, {int64_t{1} << 40, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(roundWaitMs(c.untilDueMs), c.expected) << c.untilDueMs << " ms until due";
    // A tempo of 1000 or more has a tick due every round; the loop still sleeps.
    EXPECT_EQ(roundWaitMs(*msUntilTickActs({1000, 5, 0, 0, 0, 0}, 5)), 1);
    // At tempo 5000 the step period, 1000 / 5000, comes to 0 in whole milliseconds, so the tick is
    // due at once.
    EXPECT_EQ(roundWaitMs(*msUntilTickActs({5000, 5, 0, 0, 0, 0}, 9)), 1);
}

// The deadline against the movie's own tick: every millisecond before it, a
// tick does nothing; at it, the tick steps, idles or checks rollover.
TEST(TickDeadline, MatchesWhenTheMoviesTickActs) {
    struct Timing {
        int32_t tempo, idlePeriod, rolloverPeriod;
    } timings[] = {{30, 1, 1}, {30, 0, 0}, {7, 5, 3}, {1, 0, 2}, {15, 4, 0}};
    for (const Timing& t : timings) {
        platform::ManualClock clock{std::numeric_limits<int32_t>::max() - 500}; // wraps during the run
        platform::PlatformObject platformObject{clock};
        platform::thePlatform = &platformObject;
        {
            // The inner scope destroys the movie while thePlatform still points at a live platform
            // object.
            apptest::TestMovie movie(std::make_shared<apptest::TestMovie::Record>(), t.tempo, 0);
            ASSERT_TRUE(movie.open());
            movie.idleHandlerPeriod = t.idlePeriod;
            movie.rolloverPeriod = t.rolloverPeriod;
            int acted = 0;
            for (int32_t ms = 0; ms < 1500; ++ms) {
                const std::optional<int32_t> wait = msUntilTickActs(tickTimingOf(movie), clock.nowMs());
                // A deadline must exist in every round because each timing has a tempo above 0,
                // even where idle or rollover is off.
                ASSERT_TRUE(wait.has_value());
                const TickTiming before = tickTimingOf(movie);
                movie.tick();
                const TickTiming after = tickTimingOf(movie);
                const bool didAct = before.lastFrameTime != after.lastFrameTime ||
                                    before.lastIdleTime != after.lastIdleTime ||
                                    before.lastRolloverTime != after.lastRolloverTime;
                // The equality fails in both directions: when a tick acts before its deadline and
                // when it does nothing at it.
                ASSERT_EQ(didAct, *wait == 0) << "tempo " << t.tempo << " at " << ms << " ms, wait " << *wait;
                acted += didAct;
                clock.advance(1);
            }
            // Without this, a movie that did nothing while the waits stayed above 0 would pass
            // too.
            EXPECT_GT(acted, 1);
        }
        platform::thePlatform = nullptr;
    }
}

} // namespace
} // namespace kestrel::app
