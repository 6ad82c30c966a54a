#include "graphics/FloodFill.h"

#include "graphics/ImageOperations.h"
#include "graphics/PixelFormat.h"
#include "graphics/SeedFill.h"

namespace kestrel::graphics {

bool floodFill(Image& image, int32_t x, int32_t y, uint32_t raw) {
    if (image.format() == kFormat2 || !image.hasPixels()) return false;
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return false;
    // Stored pixels must stop matching the seed, or the fill would never end:
    // compare with the value as it reads back.
    const uint32_t value = storableValue(image.format(), raw);
    const uint32_t seed = getPixelRaw(image, x, y) & 0xFFFFFFu;
    if ((value & 0xFFFFFFu) == seed) return false;
    SegmentStack stack;
    return seedFill(
        image.width(), image.height(), x, y,
        [&](int32_t px, int32_t py) { return (getPixelRaw(image, px, py) & 0xFFFFFFu) == seed; },
        [&](int32_t px, int32_t py) { setPixelRaw(image, px, py, value); }, stack);
}

} // namespace kestrel::graphics
