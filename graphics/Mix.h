#pragma once
// Weighing one colour towards another, shared by every path of the pixel
// copier so that they agree to the bit. Internal.
#include <cstdint>

namespace kestrel::graphics {

// d + ((s - d) * a) >> 8 for the red, green and blue bytes of two 32-bit
// colours (arithmetic shift), 0 <= a <= 255; the alpha byte of the result is 0.
// The channels are worked in 21-bit lanes of one word: s - d + 256 is 1..511,
// times a stays below 2^17, and ((s - d + 256) * a) >> 8 equals
// ((s - d) * a >> 8) + a exactly, so no lane borrows from or carries into
// another.
inline uint32_t mixRgb(uint32_t d, uint32_t s, uint32_t a) {
    constexpr uint64_t kLanes = 1u | uint64_t{1} << 21 | uint64_t{1} << 42;
    auto spread = [](uint32_t c) {
        return uint64_t{c & 0xFF} | uint64_t{(c >> 8) & 0xFF} << 21 | uint64_t{(c >> 16) & 0xFF} << 42;
    };
    const uint64_t dl = spread(d), sl = spread(s);
    const uint64_t weighed = (((sl + 256 * kLanes - dl) * a) >> 8) & (0x1FF * kLanes);
    const uint64_t r = weighed + dl - a * kLanes;
    return static_cast<uint32_t>((r & 0xFF) | ((r >> 21) & 0xFF) << 8 | ((r >> 42) & 0xFF) << 16);
}

} // namespace kestrel::graphics
