#pragma once
// The movie's random numbers: one generator for the process, the classic
// linear congruential one of the C libraries of old (seed := seed * 214013 +
// 2531011, the result bits 16 to 30), so a seed gives the same numbers on
// every system the player is built for.
#include <cstdint>

namespace kestrel::engine {

constexpr int32_t kRandomMax = 32767;

// Starts the sequence again from `seed`.
void seedRandom(uint32_t seed);

// The next number of the sequence, 0 to kRandomMax.
int32_t nextRandom();

} // namespace kestrel::engine
