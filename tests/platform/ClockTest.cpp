/*
 * Pins down the time arithmetic: the conversion of milliseconds to ticks, a steady clock, a manual
 * clock that wraps at 32 bits, and a PlatformObject that reads the clock it was given.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/Clock.h"
#include "platform/PlatformObject.h"

using namespace kestrel::platform;

TEST(Clock, TicksAreTheTruncationOfMsTimesSixHundredths) {
    struct Case {
        int32_t ms;
        int32_t ticks;
    };
    // 17 ms is 1.02 and gives 1; -17 gives -1 because the cut goes toward zero, where rounding
    // down would give -2. INT32_MAX comes to 128849018.82, too many digits for a float.
    const Case cases[] = {{0, 0}, {16, 0}, {17, 1}, {1000, 60}, {33, 1}, {-17, -1}, {INT32_MAX, 128849018}};
    for (const auto& c : cases) EXPECT_EQ(ticksFromMs(c.ms), c.ticks) << c.ms;
}

TEST(Clock, SteadyClockNeverGoesBackwards) {
    SteadyClock clock;
    int32_t previous = clock.nowMs();
    for (int i = 0; i < 10000; ++i) {
        const int32_t now = clock.nowMs();
        EXPECT_GE(now - previous, 0);
        previous = now;
    }
}

TEST(Clock, ManualClockWrapsLikeA32BitCounter) {
    ManualClock clock(INT32_MAX);
    clock.advance(1);
    EXPECT_EQ(clock.nowMs(), INT32_MIN);
    // Elapsed time needs unsigned subtraction: 0x80000000 - 0x7FFFFFFF is 1, while the signed one
    // would overflow.
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(clock.nowMs()) - static_cast<uint32_t>(INT32_MAX)), 1);
}

TEST(PlatformObject, ReadsItsClockAndToleratesNoWindow) {
    ManualClock clock(1000);
    PlatformObject platform(clock);
    EXPECT_EQ(platform.now(), 1000);
    EXPECT_EQ(platform.ticks(), 60);
    // The object was built without a window, so both calls must simply return.
    platform.postClose();
    platform.invalidate({0, 0, 10, 10});
    EXPECT_EQ(platform.penH, 0);
}
