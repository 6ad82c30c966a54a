#pragma once
// Reduces an opaque picture to a 256-entry palette (median cut), optionally
// with Floyd-Steinberg dithering. Deterministic: the same picture gives the
// same palette and indexes.
#include "tools/kmvtool/BmpWriter.h"
#include "tools/kmvtool/Raster.h"

#include <cstdint>
#include <vector>

namespace kestrel::kmvtool {

struct IndexedPicture {
    Palette palette{};
    std::vector<std::uint8_t> indexes; // row by row from the top
};

// see-through marks the pixels that become index kSeeThroughIndex, the only
// entry that is exactly white; no other pixel may map to it. Pass an empty
// vector for pictures without see-through pixels.
IndexedPicture quantize(const Raster& picture, const std::vector<bool>& seeThrough, bool dither);

// The same for a picture with alpha: the palette's entries are 0xAARRGGBB,
// every fully clear pixel takes one clear entry.
IndexedPicture quantizeWithAlpha(const Raster& picture, bool dither);

inline constexpr std::uint8_t kSeeThroughIndex = 255;

} // namespace kestrel::kmvtool
