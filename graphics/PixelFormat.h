#pragma once
// Pixel format codes and the conversions between raw 16-bit pixels and 32-bit
// colour (0xAARRGGBB). Format codes: 1, 2, 4 and 8 hold palette indexes, 16 is
// 5-5-5, -16 is 5-6-5, 24 is blue-green-red bytes, 32 is 0xAARRGGBB.
#include <cstdint>

namespace kestrel::graphics {

inline constexpr int32_t kFormat1 = 1;
inline constexpr int32_t kFormat2 = 2;
inline constexpr int32_t kFormat4 = 4;
inline constexpr int32_t kFormat8 = 8;
inline constexpr int32_t kFormat555 = 16;
inline constexpr int32_t kFormat565 = -16;
inline constexpr int32_t kFormat24 = 24;
inline constexpr int32_t kFormat32 = 32;

inline constexpr uint32_t kOpaque = 0xFF000000u;

// Bits per pixel of a valid format code (both 16-bit layouts give 16).
constexpr int32_t depthOfFormat(int32_t format) { return format == kFormat565 ? 16 : format; }

// Whether a format holds palette indexes.
constexpr bool isPaletteFormat(int32_t format) {
    return format == kFormat1 || format == kFormat2 || format == kFormat4 || format == kFormat8;
}

// A 5-bit channel widened to 8 bits by repeating its top bits.
constexpr uint32_t widen5(uint32_t c) { return (c << 3) | (c >> 2); }
// A 6-bit channel widened to 8 bits by repeating its top bits.
constexpr uint32_t widen6(uint32_t c) { return (c << 2) | (c >> 4); }

// A 5-5-5 pixel as opaque 32-bit colour.
constexpr uint32_t expand555(uint32_t v) {
    return kOpaque | widen5((v >> 10) & 31) << 16 | widen5((v >> 5) & 31) << 8 | widen5(v & 31);
}

// A 5-6-5 pixel as opaque 32-bit colour.
constexpr uint32_t expand565(uint32_t v) {
    return kOpaque | widen5((v >> 11) & 31) << 16 | widen6((v >> 5) & 63) << 8 | widen5(v & 31);
}

// 32-bit colour reduced to 5-6-5 by dropping the low bits of each channel.
constexpr uint16_t reduce565(uint32_t c) {
    return static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

// 32-bit colour reduced to 5-5-5 by dropping the low bits of each channel; also
// the 15-bit index of the palettes' inverse tables.
constexpr uint16_t reduce555(uint32_t c) {
    return static_cast<uint16_t>(((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
}

// 5-5-5 to 5-6-5: the top green bit is repeated as the new low green bit.
constexpr uint16_t convert555To565(uint32_t v) {
    return static_cast<uint16_t>(((v << 1) & 0xFFC0) | ((v >> 4) & 0x0020) | (v & 0x001F));
}

// 5-6-5 to 5-5-5: the low green bit is dropped.
constexpr uint16_t convert565To555(uint32_t v) { return static_cast<uint16_t>(((v >> 1) & 0x7FE0) | (v & 0x001F)); }

// The stage's format from the movie's colour-depth setting (16, 32, or anything
// else to follow the display) and the display's format code.
int32_t stageFormat(int32_t movieColourDepth, int32_t displayFormat);

} // namespace kestrel::graphics
