#pragma once
// Mattes: 1-bit images that mark a picture's background, the pixels reachable
// from the picture's border through background pixels. In a matte, 1 marks
// background (not drawn through the matte) and 0 the figure.
#include <cstdint>
#include <memory>

#include "graphics/Image.h"

namespace kestrel::graphics {

// For a 32-bit image with useAlpha, background is alpha below `alphaThreshold`;
// for other images it is white (whiteRawValue), and a 2-bit image gives the
// all-0 matte at once. Every background pixel 4-connected to a background
// pixel on the border is set. A matte in which no border pixel was background
// is all 0 and carries the empty-matte flag, so that copyPixels ignores it.
// Null when memory runs out.
std::unique_ptr<Image> createMatte(const Image& image, int32_t alphaThreshold);

} // namespace kestrel::graphics
