#pragma once
// Weighing one colour towards another, shared by every path of the pixel
// copier so that they agree to the bit. Internal.
#include <cstdint>
#include <cstring>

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

// Four lanes at a time (the compiler's vector extension, which becomes SSE2 or
// NEON code).
using U32x4 = uint32_t __attribute__((vector_size(16)));
using I32x4 = int32_t __attribute__((vector_size(16)));

// mixRgb lane by lane, channel by channel: the same arithmetic in 32-bit lanes.
inline I32x4 mixLanes(I32x4 d, I32x4 s, I32x4 a) { return d + (((s - d) * a) >> 8); }

inline U32x4 mixRgbLanes(U32x4 d, U32x4 s, I32x4 a) {
    auto channel = [&](int shift) {
        const I32x4 dc = __builtin_convertvector((d >> shift) & 255, I32x4);
        const I32x4 sc = __builtin_convertvector((s >> shift) & 255, I32x4);
        return __builtin_convertvector(mixLanes(dc, sc, a), U32x4) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// out[i] = mixRgb(d[i], s[i], a) with s[i]'s alpha byte, for n colours.
inline void mixRows(const uint32_t* d, const uint32_t* s, uint32_t a, uint32_t* out, int32_t n) {
    int32_t i = 0;
    const I32x4 weight = {static_cast<int32_t>(a), static_cast<int32_t>(a), static_cast<int32_t>(a),
                          static_cast<int32_t>(a)};
    for (; i + 4 <= n; i += 4) {
        U32x4 dv, sv;
        std::memcpy(&dv, d + i, sizeof dv);
        std::memcpy(&sv, s + i, sizeof sv);
        const U32x4 r = mixRgbLanes(dv, sv, weight) | (sv & 0xFF000000u);
        std::memcpy(out + i, &r, sizeof r);
    }
    for (; i < n; ++i)
        out[i] = mixRgb(d[i], s[i], a) | (s[i] & 0xFF000000u);
}

} // namespace kestrel::graphics
