/*
 * Makes, fills, copies and compares images for the graphics tests. Filling by rule and comparing
 * go pixel by pixel through the raw accessors, while random filling and copying treat the pixels
 * as one block of stride * height bytes.
 */
#include "tests/graphics/TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace kestrel::graphics::testing {

std::unique_ptr<Image> makeImage(int32_t width, int32_t height, int32_t format, int32_t alphaFlag, int32_t paletteId) {
    auto image = createImage(width, height, format, alphaFlag, paletteId);
    // Records a failure but does not stop the test, so a null image still reaches the caller.
    EXPECT_NE(image, nullptr) << width << " x " << height << " format " << format;
    return image;
}

void fillRaw(Image& image, const std::function<uint32_t(int32_t, int32_t)>& raw) {
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            setPixelRaw(image, x, y, raw(x, y));
}

void fillRandom(Image& image, std::mt19937& random) {
    if (!image.hasPixels()) return;
    // Widened before multiplying, so the product is not computed in 32 bits.
    const size_t bytes = static_cast<size_t>(image.stride()) * static_cast<size_t>(image.height());
    for (size_t i = 0; i < bytes; ++i)
        image.pixels()[i] = static_cast<uint8_t>(random());
}

std::unique_ptr<Image> cloneImage(const Image& image) {
    auto copy = createImage(image.width(), image.height(), image.format(), image.useAlpha() ? 1 : 0, image.paletteId());
    // The byte count comes from the source, which relies on createImage giving equal strides for
    // equal width and format.
    if (copy && image.hasPixels())
        std::memcpy(copy->pixels(), image.pixels(),
                    static_cast<size_t>(image.stride()) * static_cast<size_t>(image.height()));
    return copy;
}

std::string firstDifference(const Image& a, const Image& b, const std::function<bool(uint32_t, uint32_t)>& same) {
    // Formats are not compared, so `same` can match raw values of two different formats.
    if (a.width() != b.width() || a.height() != b.height()) return "sizes differ";
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x) {
            const uint32_t pa = getPixelRaw(a, x, y), pb = getPixelRaw(b, x, y);
            // An empty `same` tests false, and the raw values must then be equal.
            if (same ? !same(pa, pb) : pa != pb) {
                std::ostringstream out;
                out << "at (" << x << ", " << y << "): 0x" << std::hex << pa << " vs 0x" << pb;
                return out.str();
            }
        }
    return "";
}

} // namespace kestrel::graphics::testing
