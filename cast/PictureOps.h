#pragma once
// Small picture operations that member loading needs: copies, solid fills,
// alpha from a mask, and format conversion through the pixel copier.
#include <cstdint>
#include <memory>

#include "graphics/Image.h"

namespace kestrel::cast {

// A new image with the same size, format, palette, useAlpha and pixels; null
// when the memory is not there.
std::unique_ptr<graphics::Image> duplicateImage(const graphics::Image& image);

// Every pixel shows `rgb` (0xRRGGBB): 16-bit pixels reduced, palette pixels the
// nearest entry, 32-bit pixels opaque.
void fillImage(graphics::Image& image, uint32_t rgb);

// The alpha byte of every pixel of a 32-bit image becomes 255 - the raw value
// of `alpha` (an 8-bit image) at the same position. Nothing for other depths.
void setAlphaFromImage(graphics::Image& image, const graphics::Image& alpha);

// An 8-bit mask from a 1-bit one: a set bit (hidden) becomes 255, a clear bit
// (shown) 0, so that the alpha taken from it is 0 or 255.
std::unique_ptr<graphics::Image> widenMask(const graphics::Image& mask);

// A new image in `format` (a format code) showing the same picture, copied
// with ink copy at blend 255; null when it cannot be made.
std::unique_ptr<graphics::Image> convertImage(const graphics::Image& image, int32_t format);

// The format of a member picture `depth` bits deep: 16 bits in 5-6-5 or 5-5-5.
int32_t memberFormat(int32_t depth, bool use565);

} // namespace kestrel::cast
