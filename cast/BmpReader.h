#pragma once
// The BMP reader: a Windows bitmap file (BI_RGB or BI_BITFIELDS, 1, 2, 4, 8,
// 16, 24 or 32 bits per pixel, rows bottom-up) becomes an Image whose pixels
// are the file's rows as they are. 16-bit pictures are 5-6-5 when their masks
// say so and 5-5-5 otherwise; 32-bit pictures are 0x00RRGGBB with the top byte
// kept; palette pictures get a palette of the set that holds the same colours.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "graphics/Image.h"

namespace kestrel::cast {

// Null when the bytes are not such a bitmap or any part the headers describe
// (colour table, masks, pixel rows) lies outside them; `reason` (when given)
// then says what was wrong. Image memory that cannot be had (even after a
// purge) also gives null.
std::unique_ptr<graphics::Image> readBmp(std::span<const std::uint8_t> bytes, std::string* reason = nullptr);

// Pixel memory for a picture: `bytes` zeroed bytes, with one purge of twice
// that many bytes and one retry when it is not there. Empty on failure.
graphics::PixelBuffer allocatePictureMemory(std::size_t bytes);

} // namespace kestrel::cast
