/*
 * Compares a picture with a stored golden PNG, channel by channel within a tolerance, and reports
 * mismatches through GoogleTest. With the update variable set, the picture is written as the new
 * golden and nothing is compared. Otherwise the sizes are checked before the pixels, and the
 * output directory is touched only when a pixel differs.
 */
#include "tests/graphics/GoldenImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "graphics/PngFile.h"
#include "tests/graphics/TestImages.h"

namespace kestrel::graphics::testing {

namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(KESTREL_SOURCE_DIR) / "tests" / "graphics" / "golden";
const fs::path kOutDir = KESTREL_GOLDEN_OUT_DIR;

} // namespace

void expectGolden(const Image& actual, const std::string& name, uint32_t tolerance) {
    const fs::path golden = kGoldenDir / (name + ".png");
    // The variable's presence is what counts, so an empty value or 0 also switches to writing.
    if (std::getenv("KESTREL_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(writePng(actual, golden)) << golden;
        return;
    }
    auto expected = readPng(golden);
    ASSERT_NE(expected, nullptr) << "no golden picture " << golden << " (KESTREL_UPDATE_GOLDEN=1 writes it)";
    ASSERT_EQ(expected->width(), actual.width()) << name;
    ASSERT_EQ(expected->height(), actual.height()) << name;

    auto diff = makeImage(actual.width(), actual.height(), 32);
    int64_t differing = 0;
    int32_t firstX = 0, firstY = 0;
    for (int32_t y = 0; y < actual.height(); ++y)
        for (int32_t x = 0; x < actual.width(); ++x) {
            const uint32_t a = colourAt(actual, x, y), e = getPixelRaw(*expected, x, y);
            bool same = true;
            for (int shift : {0, 8, 16, 24}) {
                if (shift == 24 && !actual.useAlpha()) continue;
                const auto ca = static_cast<int32_t>((a >> shift) & 0xFF),
                           ce = static_cast<int32_t>((e >> shift) & 0xFF);
                // The tolerance holds for each channel on its own: with 2, 100 against 102 passes
                // and 100 against 103 does not.
                same = same && static_cast<uint32_t>(std::abs(ca - ce)) <= tolerance;
            }
            // The diff shows the expected picture faintly, differences in red.
            const uint32_t grey = ((e >> 16 & 0xFF) + (e >> 8 & 0xFF) + (e & 0xFF)) / 12 + 64;
            setPixelRaw(*diff, x, y, same ? argb(255, grey, grey, grey) : argb(255, 255, 0, 0));
            // The count rises only for a differing pixel, because && skips its right side when the
            // left is false.
            if (!same && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    if (differing == 0) return;
    fs::create_directories(kOutDir);
    writePng(actual, kOutDir / (name + ".actual.png"));
    writePng(*diff, kOutDir / (name + ".diff.png"));
    ADD_FAILURE() << name << ": " << differing << " pixels differ, the first at (" << firstX << ", " << firstY
                  << "); see " << (kOutDir / (name + ".actual.png")) << " and .diff.png";
}

} // namespace kestrel::graphics::testing
