// Pictures with alpha reduced to 256 colours and written as indexed PNG
// files, read back with libpng.
#include "tools/kmvtool/IndexedPng.h"
#include "tools/kmvtool/Quantizer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>

namespace kestrel::kmvtool {
namespace {

// The file's pixels as 0xAARRGGBB, read by libpng.
std::vector<std::uint32_t> decode(const std::vector<std::uint8_t>& file, int width, int height) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_memory(&png, file.data(), file.size()), 0) << png.message;
    EXPECT_EQ(static_cast<int>(png.width), width);
    EXPECT_EQ(static_cast<int>(png.height), height);
    png.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    EXPECT_NE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr), 0) << png.message;
    return pixels;
}

TEST(IndexedPng, AFewColoursWithTheirAlphaComeBackExactly) {
    Raster picture(7, 5);
    const std::uint32_t colours[] = {0x00000000u, 0xFF102030u, 0x80FF0000u, 0x01ABCDEFu, 0xFFFFFFFFu, 0x40000000u};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = colours[(i * 7 + i / 3) % 6];
    const IndexedPicture indexed = quantizeWithAlpha(picture, true);
    EXPECT_EQ(decode(encodeIndexedPng(indexed, 7, 5), 7, 5), picture.pixels);
}

// A shaded disc on a clear square with a soft edge: far more colours than fit.
TEST(IndexedPng, AShadedDiscKeepsItsClearPixelsItsEdgeAndItsShades) {
    constexpr int kSize = 96;
    Raster picture(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double d = std::hypot(x - 47.5, y - 47.5);
            const double alpha = std::clamp(40.0 - d, 0.0, 1.0); // a one-pixel soft edge
            const auto r = static_cast<std::uint32_t>(40 + x * 2), g = static_cast<std::uint32_t>(60 + y * 2);
            picture.at(x, y) = alpha == 0 ? 0 : makeArgb(static_cast<std::uint32_t>(alpha * 255 + 0.5), r, g, 200);
        }
    const auto file = encodeIndexedPng(quantizeWithAlpha(picture, true), kSize, kSize);
    const auto shown = decode(file, kSize, kSize);
    // Clear stays clear and opaque stays opaque, pixel for pixel; dithering
    // keeps each small block's average colour and alpha.
    double worstColour = 0, worstAlpha = 0;
    for (int by = 0; by < kSize; by += 4)
        for (int bx = 0; bx < kSize; bx += 4) {
            double colour[2][3] = {}, alpha[2] = {};
            for (int y = by; y < by + 4; ++y)
                for (int x = bx; x < bx + 4; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * kSize + x);
                    const std::uint32_t pixels[2] = {picture.pixels[i], shown[i]};
                    if (alphaOf(pixels[0]) == 0 || alphaOf(pixels[0]) == 255) {
                        ASSERT_EQ(alphaOf(pixels[1]), alphaOf(pixels[0])) << x << "," << y;
                    }
                    for (int k = 0; k < 2; ++k) {
                        alpha[k] += alphaOf(pixels[k]);
                        if (alphaOf(pixels[0]) != 255) continue;
                        colour[k][0] += redOf(pixels[k]), colour[k][1] += greenOf(pixels[k]);
                        colour[k][2] += blueOf(pixels[k]);
                    }
                }
            for (int c = 0; c < 3; ++c)
                worstColour = std::max(worstColour, std::abs(colour[0][c] - colour[1][c]) / 16);
            worstAlpha = std::max(worstAlpha, std::abs(alpha[0] - alpha[1]) / 16);
        }
    EXPECT_LT(worstColour, 4.0);
    EXPECT_LT(worstAlpha, 8.0);
    // One byte a pixel at most, before compression: well under a 32-bit picture.
    EXPECT_LT(file.size(), static_cast<std::size_t>(kSize * kSize));
}

} // namespace
} // namespace kestrel::kmvtool
