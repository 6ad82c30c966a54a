#pragma once
// Writes the BMP files of the container: bottom-up rows padded to 4 bytes, a
// 40-byte info header, full palettes for indexed pictures.
#include "tools/kmvtool/Raster.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kestrel::kmvtool {

using Palette = std::array<std::uint32_t, 256>; // 0x00RRGGBB entries

// 16-bit 5-6-5 with BI_BITFIELDS masks 0xF800, 0x07E0, 0x001F. Alpha is ignored.
std::vector<std::uint8_t> writeBmp565(const Raster& picture);
// 8-bit indexed with a 256-entry palette; indexes row by row from the top.
std::vector<std::uint8_t> writeBmp8(int width, int height, const std::vector<std::uint8_t>& indexes,
                                    const Palette& palette);
// 8-bit with the grey ramp palette (index i is grey i); values row by row from the top.
std::vector<std::uint8_t> writeBmpGrey8(int width, int height, const std::vector<std::uint8_t>& greys);
// 32-bit BGRA, the alpha byte on top; colour channels are straight, not premultiplied.
std::vector<std::uint8_t> writeBmp32(const Raster& picture);
// 1-bit with every bit clear (a mask that hides nothing).
std::vector<std::uint8_t> writeClearMask1(int width, int height);

// The 5-6-5 word of a colour, each channel rounded to the nearest level.
std::uint16_t to565(std::uint32_t rgb);

} // namespace kestrel::kmvtool
