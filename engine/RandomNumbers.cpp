#include "engine/RandomNumbers.h"

namespace kestrel::engine {

namespace {

// The state as the C libraries kept it before the first seed.
uint32_t state = 1;

} // namespace

void seedRandom(uint32_t seed) { state = seed; }

int32_t nextRandom() {
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7FFFu);
}

} // namespace kestrel::engine
