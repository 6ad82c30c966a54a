#pragma once
// floodFill: paints the 4-connected region around a seed pixel.
#include <cstdint>

#include "graphics/Image.h"

namespace kestrel::graphics {

// Fills the 4-connected region of pixels whose raw value, in its low 24 bits,
// equals the seed's with `raw` (first reduced to what the format stores).
// Nothing happens, and the answer is false, when the seed lies outside the
// image, already has that value, or the image is 2 bits deep (its pixels
// cannot be read). The region is filled with a bounded segment stack
// (SeedFill.h): a very complex region may be filled incompletely.
bool floodFill(Image& image, int32_t x, int32_t y, uint32_t raw);

} // namespace kestrel::graphics
