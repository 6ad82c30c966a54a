/*
 * Builds a matte by flooding inwards from the picture's four edges. createMatte picks the
 * background test that suits the image, and fillFromBorder applies it from each border pixel,
 * writing 1 into the matte. Background fully enclosed by the figure is not reached and stays 0.
 */
#include "graphics/Matte.h"

#include "graphics/ImageOperations.h"
#include "graphics/PixelFormat.h"
#include "graphics/SeedFill.h"

namespace kestrel::graphics {

namespace {

template <class IsBackground> bool fillFromBorder(const Image& image, Image& matte, IsBackground&& isBackground) {
    const int32_t w = image.width(), h = image.height();
    // The matte doubles as the record of visited pixels: one already set to 1 is no longer inside,
    // so a corner seeded by both loops starts no second fill.
    auto inside = [&](int32_t x, int32_t y) { return getPixelRaw(matte, x, y) == 0 && isBackground(x, y); };
    auto fill = [&](int32_t x, int32_t y) { setPixelRaw(matte, x, y, 1); };
    SegmentStack stack;
    bool anySeed = false;
    // Every border pixel seeds its own fill; those already reached are skipped
    // (the first background pixel on the border always starts one).
    auto seed = [&](int32_t x, int32_t y) { anySeed = seedFill(w, h, x, y, inside, fill, stack) || anySeed; };
    for (int32_t x = 0; x < w; ++x) {
        seed(x, 0);
        seed(x, h - 1);
    }
    for (int32_t y = 0; y < h; ++y) {
        seed(0, y);
        seed(w - 1, y);
    }
    return anySeed;
}

} // namespace

std::unique_ptr<Image> createMatte(const Image& image, int32_t alphaThreshold) {
    auto matte = createImage(image.width(), image.height(), kFormat1, 0, 0);
    if (matte == nullptr) return nullptr;
    bool anyBackground = false;
    if (!image.hasPixels() || image.format() == kFormat2) {
        anyBackground = false;
    } else if (image.depth() == 32 && image.useAlpha()) {
        anyBackground = fillFromBorder(image, *matte, [&](int32_t x, int32_t y) {
            // Widened to a signed type so that a negative threshold stays negative and marks
            // nothing; with a threshold of 128, alpha 127 is background and 128 is figure.
            return static_cast<int64_t>(getPixelRaw(image, x, y) >> 24) < alphaThreshold;
        });
    } else {
        anyBackground = fillFromBorder(image, *matte, [&](int32_t x, int32_t y) { return isWhitePixel(image, x, y); });
    }
    matte->setEmptyMatte(!anyBackground);
    return matte;
}

} // namespace kestrel::graphics
