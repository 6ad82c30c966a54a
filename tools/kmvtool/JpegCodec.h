#pragma once
// Baseline JPEG through libjpeg: the explosion pictures are written this way.
#include "tools/kmvtool/Raster.h"
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrel::kmvtool {

// Encodes the colour channels (alpha ignored) at the given quality, 4:2:0, optimised tables.
Result<std::vector<std::uint8_t>> encodeJpeg(const Raster& picture, int quality);

// Decodes to an opaque raster.
Result<Raster> decodeJpeg(std::span<const std::uint8_t> bytes);

// The length of the JPEG file that starts at the first byte (through its
// end-of-image marker), or 0 when no complete file is found.
std::size_t jpegFileLength(std::span<const std::uint8_t> bytes);

} // namespace kestrel::kmvtool
