#pragma once
// Reads the BMP files of the container for checks, listings and the contact
// sheet. Every field is checked against the bytes it lies in.
#include "tools/kmvtool/Raster.h"
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrel::kmvtool {

struct BmpInfo {
    std::uint32_t fileSize = 0; // bfSize
    std::uint32_t pixelOffset = 0;
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t masks[3] = {0, 0, 0}; // 16-bit BI_BITFIELDS only
    std::vector<std::uint32_t> palette; // 0x00RRGGBB, bit counts up to 8
    std::uint32_t strideBytes = 0;
};

// Parses and validates the headers: "BM", a 40-byte or larger info header,
// positive size, 1, 8, 16 or 32 bits, BI_RGB or BI_BITFIELDS, pixels inside the bytes.
Result<BmpInfo> readBmpInfo(std::span<const std::uint8_t> bytes);

// Decodes to straight ARGB. 32-bit pictures keep their top byte as alpha;
// the others are opaque.
Result<Raster> decodeBmp(std::span<const std::uint8_t> bytes);

// The 16-bit words of a 5-6-5 picture, top row first.
Result<std::vector<std::uint16_t>> read565Words(std::span<const std::uint8_t> bytes);

} // namespace kestrel::kmvtool
