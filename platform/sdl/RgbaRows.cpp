/*
 * Turns rows of screen pixels into R, G, B, 255 bytes. The 5-6-5 row goes eight pixels at a time
 * through vector code, and a plain loop with the same arithmetic finishes it, so a pixel's colour
 * does not depend on its place in the row.
 */
#include "platform/sdl/RgbaRows.h"

#include <cstring>

namespace kestrel::platform {

namespace {

using U16x8 = uint16_t __attribute__((vector_size(16)));
using U16x4 = uint16_t __attribute__((vector_size(8)));
using U32x4 = uint32_t __attribute__((vector_size(16)));

// Eight 5-6-5 pixels in the compiler's vector extension (SSE2, NEON or
// WebAssembly SIMD).
inline void eightFrom565(const uint16_t* in, uint8_t* out) {
    U16x8 v;
    // Copied rather than loaded through a cast pointer, so the row needs no 16-byte alignment.
    std::memcpy(&v, in, sizeof v);
    const U16x8 r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    // Full intensity stays full: red 31 gives 248 | 7 = 255, and red 16 gives 128 | 4 = 132.
    const U16x8 r8 = (r << 3) | (r >> 2), g8 = (g << 2) | (g >> 4), b8 = (b << 3) | (b >> 2);
    const auto low = [](U16x8 c) { return __builtin_convertvector(__builtin_shufflevector(c, c, 0, 1, 2, 3), U32x4); };
    const auto high = [](U16x8 c) { return __builtin_convertvector(__builtin_shufflevector(c, c, 4, 5, 6, 7), U32x4); };
    // Red sits in the lowest byte, which a little-endian processor stores first.
    const U32x4 first = low(r8) | low(g8) << 8 | low(b8) << 16 | 0xFF000000u;
    const U32x4 second = high(r8) | high(g8) << 8 | high(b8) << 16 | 0xFF000000u;
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + 16, &second, sizeof second);
}

} // namespace

void rgbaFrom565(const uint16_t* in, uint8_t* out, int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8)
        eightFrom565(in + i, out + 4 * i);
    // The last zero to seven pixels: a count of 19 leaves three here.
    for (; i < count; ++i) {
        const uint32_t r = in[i] >> 11, g = (in[i] >> 5) & 63, b = in[i] & 31;
        uint8_t* p = out + 4 * i;
        p[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
        p[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
        p[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
        p[3] = 255;
    }
}

void rgbaFrom32(const uint32_t* in, uint8_t* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t c = in[i];
        out[4 * i] = static_cast<uint8_t>(c >> 16);
        out[4 * i + 1] = static_cast<uint8_t>(c >> 8);
        out[4 * i + 2] = static_cast<uint8_t>(c);
        out[4 * i + 3] = 255;
    }
}

} // namespace kestrel::platform
