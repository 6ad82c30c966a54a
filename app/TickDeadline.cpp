/*
 * Works out how long the message loop may sleep. The movie's timing fields are copied into a plain
 * struct, each active timer becomes a wait from now, and the earliest wins, stretched slightly to
 * take in near neighbours. The caller then bounds that wait for one round.
 */
#include "app/TickDeadline.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "engine/Movie.h"

namespace kestrel::app {

namespace {

// The wait until `periodMs` has passed since `sinceMs`, as the tick compares
// them: the wrapped difference of two readings against the period.
int64_t msUntil(int32_t sinceMs, int64_t periodMs, int32_t nowMs) {
    // Unsigned subtraction keeps the difference right across the wrap: from 2147483647 to
    // -2147483647 is 2 ms.
    const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(sinceMs));
    return std::max<int64_t>(0, periodMs - elapsed);
}

int64_t ticksToMs(int32_t ticks) { return int64_t{ticks} * 1000 / 60; }

} // namespace

TickTiming tickTimingOf(const engine::Movie& movie) {
    return {movie.tempo,        movie.lastFrameTime,  movie.idleHandlerPeriod,
            movie.lastIdleTime, movie.rolloverPeriod, movie.lastRolloverTime};
}

std::optional<int32_t> msUntilTickActs(const TickTiming& t, int32_t nowMs, int32_t mergeMs) {
    // One slot for each timer below; another timer needs a larger array.
    std::array<int64_t, 3> dueAt{};
    size_t count = 0;
    const auto due = [&](int64_t ms) { dueAt[count++] = ms; };
    if (t.tempo >= 1000)
        due(0);
    else if (t.tempo > 0)
        due(msUntil(t.lastFrameTime, 1000 / t.tempo, nowMs));
    // The tick compares with the period cut to 32 bits.
    if (t.idleHandlerPeriod > 0)
        due(msUntil(t.lastIdleTime, static_cast<int32_t>(ticksToMs(t.idleHandlerPeriod)), nowMs));
    if (t.rolloverPeriod > 0)
        due(msUntil(t.lastRolloverTime, static_cast<int32_t>(ticksToMs(t.rolloverPeriod)), nowMs));
    if (count == 0) return std::nullopt;
    const std::span<const int64_t> waits(dueAt.data(), count);
    const int64_t first = *std::min_element(waits.begin(), waits.end());
    int64_t wait = first;
    // Measured from the first wait, so merging doesn't chain: 5, 6 and 7 with mergeMs 1 give 6.
    for (const int64_t w : waits)
        if (w <= first + mergeMs) wait = std::max(wait, w);
    return static_cast<int32_t>(std::min<int64_t>(wait, std::numeric_limits<int32_t>::max()));
}

int32_t roundWaitMs(int64_t untilDueMs) {
    // An overdue, negative time becomes 1, and 250 becomes 100.
    return static_cast<int32_t>(std::clamp<int64_t>(untilDueMs, kShortestRoundWaitMs, kLongestRoundWaitMs));
}

} // namespace kestrel::app
