#pragma once
// When the movie's tick next has something to do: a frame step at the tempo,
// an idle event or a rollover check. The message loop sleeps until then (or
// until input arrives) instead of ticking every millisecond.
#include <cstdint>
#include <optional>

namespace kestrel::engine {
class Movie;
}

namespace kestrel::app {

// The movie's timing fields that decide whether a tick acts (clock
// milliseconds, periods in ticks of 1/60 s, as the movie keeps them).
struct TickTiming {
    int32_t tempo = 0;
    int32_t lastFrameTime = 0;
    int32_t idleHandlerPeriod = 0;
    int32_t lastIdleTime = 0;
    int32_t rolloverPeriod = 0;
    int32_t lastRolloverTime = 0;
};

TickTiming tickTimingOf(const engine::Movie& movie);

// Milliseconds from clock time `nowMs` to the first tick that steps a frame,
// sends idle or checks rollover: 0 when a tick at `nowMs` would; nothing when
// no tick ever will (no tempo, idle and rollover switched off). Clock times
// wrap as the clock's do. With `mergeMs`, what falls due at most that long
// after the first is waited for too, so that one tick does both (the first
// that much late): an idle event due a millisecond before a frame step comes
// with it, instead of a round of its own.
std::optional<int32_t> msUntilTickActs(const TickTiming& timing, int32_t nowMs, int32_t mergeMs = 0);

// The message loop's wait after a round, in ms, given the time until the next
// thing is due: at least kShortestRoundWaitMs, so that the loop never spins
// (at tempo 1000 and above a tick is always due), and at most
// kLongestRoundWaitMs, so that it looks at signals and requests often enough.
inline constexpr int32_t kShortestRoundWaitMs = 1;
inline constexpr int32_t kLongestRoundWaitMs = 100;
int32_t roundWaitMs(int64_t untilDueMs);

} // namespace kestrel::app
