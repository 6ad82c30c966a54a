/*
 * Pins down how images are laid out in memory and how pixels travel through them. Most tests build
 * an image with createImage or a helper, write with setPixelRaw or straight into the row memory,
 * then compare raw values, colours or bytes. Row 0 is the top of the picture but the last row in
 * memory, which the byte offsets below depend on. The pixel memory cap and the purge callback are
 * shared by the whole process, so the test that changes them puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "graphics/Image.h"
#include "graphics/PaletteSet.h"
#include "graphics/PixelFormat.h"
#include "graphics/PngFile.h"
#include "tests/graphics/TestImages.h"

namespace kestrel::graphics {
namespace {

// Strides round up to a multiple of four bytes: 33 one-bit pixels need 5 bytes and get 8, three
// 24-bit pixels need 9 and get 12. The requested alpha is remembered as given, but only 32-bit
// images use it, and any non-zero value such as 5 counts. From 16 bits up the requested palette
// gives way to -3.
TEST(Image, CreateImageChoosesFormatDepthStrideAndPalette) {
    struct Case {
        int32_t format, alpha, paletteId;
        int32_t width;
        int32_t wantFormat, wantDepth, wantStride;
        bool wantAlpha;
        int32_t wantPaletteId;
    };
    const Case cases[] = {
        {1, 0, -1, 33, 1, 1, 8, false, -1000}, // 1 bit always uses the two colours
        {2, 0, -1, 17, 2, 2, 8, false, -1},     {4, 0, -102, 9, 4, 4, 8, false, -102},
        {8, 0, -8, 5, 8, 8, 8, false, -8},      {16, 0, -1, 3, 16, 16, 8, false, -3},
        {-16, 1, -1, 3, -16, 16, 8, false, -3}, {24, 1, 0, 3, 24, 24, 12, false, -3},
        {32, 1, 0, 3, 32, 32, 12, true, -3},    {32, 0, 0, 3, 32, 32, 12, false, -3},
        {7, 5, 0, 1, 32, 32, 4, true, -3}, // unknown codes make 32-bit images
        {-8, 0, 0, 1, 32, 32, 4, false, -3},
    };
    for (const Case& c : cases) {
        auto image = createImage(c.width, 2, c.format, c.alpha, c.paletteId);
        ASSERT_NE(image, nullptr) << "format " << c.format;
        EXPECT_EQ(image->format(), c.wantFormat) << "format " << c.format;
        EXPECT_EQ(image->depth(), c.wantDepth) << "format " << c.format;
        EXPECT_EQ(image->stride(), c.wantStride) << "format " << c.format;
        EXPECT_EQ(image->rowStep(), -c.wantStride);
        EXPECT_EQ(image->useAlpha(), c.wantAlpha) << "format " << c.format;
        EXPECT_EQ(image->alphaRequested(), c.alpha);
        EXPECT_EQ(image->paletteId(), c.wantPaletteId) << "format " << c.format;
        // Compares addresses, so the image has to refer to the shared palette and not hold an
        // equal copy.
        EXPECT_EQ(&image->palette(), &paletteById(c.wantPaletteId));
        EXPECT_EQ(image->bounds(), (values::IntRect{0, 0, c.width, 2}));
    }
}

// With a stride of 4 and four rows, y = 3 starts at byte 0 and y = 0 at byte 12. Going down one
// row therefore means adding a negative rowStep.
TEST(Image, RowsAreStoredBottomUp) {
    auto image = testing::makeImage(3, 4, 8);
    setPixelRaw(*image, 0, 3, 0xAB); // bottom row: the first bytes of the memory
    setPixelRaw(*image, 2, 0, 0xCD); // top row: the last row in memory
    EXPECT_EQ(image->pixels()[0], 0xAB);
    EXPECT_EQ(image->topRow(), image->pixels() + 3 * image->stride());
    EXPECT_EQ(image->topRow()[2], 0xCD);
    EXPECT_EQ(image->row(1), image->topRow() + image->rowStep());
}

// A zero width or height gives a valid image without memory, while a negative one gives null.
// Callers have to tell the two apart, since pixels() is null on an empty image.
TEST(Image, ZeroSizedImagesHaveNoPixels) {
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        auto image = createImage(w, h, 32, 0, 0);
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->hasPixels());
        EXPECT_EQ(image->pixels(), nullptr);
        EXPECT_EQ(image->topRow(), nullptr);
        EXPECT_EQ(getPixelRaw(*image, 0, 0), 0u);
        // Writing outside the image still returns true, so the result doesn't tell whether a pixel
        // changed.
        EXPECT_TRUE(setPixelRaw(*image, 0, 0, 1));
    }
    EXPECT_EQ(createImage(-1, 5, 32, 0, 0), nullptr);
    EXPECT_EQ(createImage(5, -1, 8, 0, 0), nullptr);
    // Larger than any image we make.
    EXPECT_EQ(createImage(1 << 16, 1 << 16, 32, 0, 0), nullptr);
}

// Values are cut to the pixel's width on writing: 0x1E in 4 bits reads back as 0xE, and 2 in 1 bit
// as 0. The 2-bit row expects 0 after storing 3, so this pair of calls does not carry 2-bit
// pixels.
TEST(Image, RawPixelsRoundTripPerFormat) {
    struct Case {
        int32_t format;
        uint32_t stored, readBack;
    };
    const Case cases[] = {
        {1, 0xFFFFFFFFu, 1},
        {1, 2, 0},
        {4, 0x1Eu, 0xE},
        {8, 0x1234u, 0x34},
        {16, 0xFFFF8001u, 0x8001},
        {-16, 0x12345u, 0x2345},
        {24, 0x00ABCDEFu, 0xFFABCDEFu},
        {24, 0x7F010203u, 0xFF010203u},
        {32, 0x12345678u, 0x12345678u},
        {2, 3, 0},
    };
    for (const Case& c : cases) {
        // Pixel 9 of 11 has neighbours on both sides, and in the 1-bit case it lies in the second
        // byte of its row.
        auto image = testing::makeImage(11, 3, c.format);
        setPixelRaw(*image, 9, 1, c.stored);
        EXPECT_EQ(getPixelRaw(*image, 9, 1), c.readBack) << "format " << c.format;
        // The neighbours are untouched (a 24-bit pixel always reads with 0xFF on top).
        const uint32_t untouched = c.format == 24 ? 0xFF000000u : 0u;
        EXPECT_EQ(getPixelRaw(*image, 8, 1), untouched) << "format " << c.format;
        EXPECT_EQ(getPixelRaw(*image, 10, 1), untouched) << "format " << c.format;
        EXPECT_EQ(getPixelRaw(*image, 9, 0), untouched) << "format " << c.format;
        // Outside reads 0 and writes nothing.
        EXPECT_TRUE(setPixelRaw(*image, 11, 1, c.stored));
        EXPECT_TRUE(setPixelRaw(*image, -1, 1, c.stored));
        EXPECT_EQ(getPixelRaw(*image, 11, 1), 0u);
        EXPECT_EQ(getPixelRaw(*image, 9, -1), 0u);
    }
}

// Pixel 9 is the second pixel of byte 1, hence 0x40. Clearing pixel 0 afterwards shows that
// writing 0 removes a bit instead of merging into it.
TEST(Image, SubBytePixelsUseTheirOwnBits) {
    auto one = testing::makeImage(10, 1, 1);
    setPixelRaw(*one, 0, 0, 1);
    setPixelRaw(*one, 9, 0, 1);
    EXPECT_EQ(one->topRow()[0], 0x80); // the leftmost pixel is bit 7
    EXPECT_EQ(one->topRow()[1], 0x40);
    setPixelRaw(*one, 0, 0, 0);
    EXPECT_EQ(one->topRow()[0], 0x00);

    auto four = testing::makeImage(3, 1, 4);
    setPixelRaw(*four, 0, 0, 0xA);
    setPixelRaw(*four, 1, 0, 0x5);
    EXPECT_EQ(four->topRow()[0], 0xA5); // the left pixel is the high nibble
    EXPECT_EQ(getPixelRaw(*four, 1, 0), 0x5u);
}

TEST(Image, PurgeMembersIsAskedOnceWhenMemoryRunsOut) {
    auto hog = testing::makeImage(64, 64, 32); // 16384 bytes
    // Measured while hog is alive, so the cap leaves exactly 1000 free bytes whatever else is
    // allocated.
    const size_t inUse = pixelMemoryInUse();
    setPixelMemoryLimit(inUse + 1000);
    int calls = 0;
    int64_t asked = 0;
    setPurgeMembers([&](int64_t bytes) {
        ++calls;
        asked = bytes;
        hog.reset(); // releasing a member picture frees its memory
    });
    // Stride 40 times 30 rows is 1200 bytes, 200 too many. Once the callback drops hog, 16384
    // bytes come free and the retry fits.
    auto image = createImage(20, 30, -16, 0, 0); // 1200 bytes: over the cap until purged
    EXPECT_NE(image, nullptr);
    EXPECT_EQ(calls, 1);
    // The callback is asked for 2400 bytes, twice what the image takes.
    EXPECT_EQ(asked, 16 * 30 * 20 / 4);

    // Nothing left to purge: the second try fails too and gives null.
    calls = 0;
    // 40000 bytes exceed the room left even with hog gone, which is 1000 + 16384 - 1200 = 16184.
    // One call shows that a failed retry doesn't purge again.
    auto tooBig = createImage(100, 100, 32, 0, 0);
    EXPECT_EQ(tooBig, nullptr);
    EXPECT_EQ(calls, 1);
    // The callback captures locals by reference, so it must be removed before they go out of
    // scope. The checks above are EXPECTs, which let a failing test still reach this cleanup.
    setPurgeMembers({});
    setPixelMemoryLimit(SIZE_MAX);
}

TEST(Image, AdoptDibSectionWrapsTheBufferWithoutCopying) {
    const std::vector<uint32_t> colours = {0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    PixelBuffer bits = PixelBuffer::allocate(8 * 3);
    ASSERT_TRUE(bits);
    // Taken before the buffer is moved away, so that the pointer can later prove the image uses
    // the same memory.
    uint8_t* memory = bits.data();
    memory[0] = 3;  // bottom row, first pixel
    memory[16] = 2; // top row, first pixel
    auto image = adoptDibSection({5, 3, 8, 8, std::move(bits), colours});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels(), memory);
    EXPECT_EQ(image->format(), 8);
    EXPECT_EQ(image->stride(), 8);
    EXPECT_EQ(getPixelRaw(*image, 0, 2), 3u);
    EXPECT_EQ(getPixelRaw(*image, 0, 0), 2u);
    EXPECT_EQ(&image->palette(), &findOrAddPalette(colours));
    // The bottom left pixel holds 3, which picks the last of the four colours.
    EXPECT_EQ(colourAt(*image, 0, 2), 0xFFFF0000u);

    struct Case {
        int32_t bitsPerPixel, wantFormat;
    };
    // Two 32-bit pixels just fill the stride of 8, so 16 bytes suffice for every depth here. A
    // depth of 15 falls back to 32, like unknown codes in createImage.
    for (Case c : {Case{16, 16}, Case{24, 24}, Case{32, 32}, Case{15, 32}, Case{1, 1}}) {
        auto adopted = adoptDibSection({2, 2, c.bitsPerPixel, 8, PixelBuffer::allocate(16), {}});
        ASSERT_NE(adopted, nullptr);
        EXPECT_EQ(adopted->format(), c.wantFormat);
        EXPECT_FALSE(adopted->useAlpha());
    }
    // The buffer must hold every row.
    EXPECT_EQ(adoptDibSection({5, 3, 8, 8, PixelBuffer::allocate(23), {}}), nullptr);
    // The buffer is ample here, but a stride of 4 can't hold five 8-bit pixels.
    EXPECT_EQ(adoptDibSection({5, 3, 8, 4, PixelBuffer::allocate(64), {}}), nullptr);
    EXPECT_EQ(adoptDibSection({5, 3, 8, 8, PixelBuffer(), {}}), nullptr);
    EXPECT_EQ(adoptDibSection({-5, 3, 8, 8, PixelBuffer::allocate(64), {}}), nullptr);
    // With no width there are no pixels to back, so a missing buffer is accepted.
    auto empty = adoptDibSection({0, 3, 8, 8, PixelBuffer(), {}});
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->hasPixels());
}

TEST(Image, ColourAtShowsEveryFormatAsColour) {
    auto two = testing::makeImage(5, 1, 2, 0, 0); // grayscale: entries 0..3 are near black
    // 0x1B is 00 01 10 11 in binary. The byte is written directly because setPixelRaw doesn't
    // serve 2-bit images.
    two->topRow()[0] = 0x1B;                      // pixels 0, 1, 2, 3
    EXPECT_EQ(colourAt(*two, 3, 0), 0xFF030303u);
    auto p565 = testing::makeImage(1, 1, -16);
    // 0xF81F fills the five red and five blue bits of 5-6-5, giving magenta.
    setPixelRaw(*p565, 0, 0, 0xF81F);
    EXPECT_EQ(colourAt(*p565, 0, 0), 0xFFFF00FFu);
    auto p555 = testing::makeImage(1, 1, 16);
    // 0x03E0 is full green only in 5-5-5, so reading it as 5-6-5 would give a darker shade.
    setPixelRaw(*p555, 0, 0, 0x03E0);
    EXPECT_EQ(colourAt(*p555, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(colourAt(*p555, 1, 0), 0u);
}

// A movie depth of 16 or 32 wins over the display, except that 16 takes the -16 layout when the
// display has it. Depth 0 follows a 16-bit display of either layout and otherwise becomes 32.
// Depth 24 on -16 behaves like 0.
TEST(Image, StageFormatFollowsTheMovieAndTheDisplay) {
    struct Case {
        int32_t depth, display, want;
    };
    const Case cases[] = {
        {16, -16, -16}, {16, 16, 16}, {16, 32, 16}, {16, 8, 16}, {32, -16, 32}, {32, 8, 32},
        {0, -16, -16},  {0, 16, 16},  {0, 32, 32},  {0, 24, 32}, {0, 8, 32},    {24, -16, -16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stageFormat(c.depth, c.display), c.want) << c.depth << " on " << c.display;
}

TEST(Image, PngRoundTripKeepsColoursAndAlpha) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "kestrel-png";
    std::filesystem::create_directories(dir);
    auto rgba = testing::makeImage(7, 5, 32, 1);
    testing::fillRaw(*rgba, [](int32_t x, int32_t y) {
        // Alpha reaches 6 * 36 = 216 and red 4 * 50 = 200, so both fit a byte. Column 0 has alpha
        // 0 yet keeps its colour, which would be lost if colours were multiplied by alpha on the
        // way.
        return static_cast<uint32_t>(x * 36) << 24 | static_cast<uint32_t>(y * 50) << 16 | 0x3456u;
    });
    ASSERT_TRUE(writePng(*rgba, dir / "rgba.png"));
    auto back = readPng(dir / "rgba.png");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->useAlpha());
    EXPECT_EQ(testing::firstDifference(*rgba, *back), "");

    auto p565 = testing::makeImage(6, 4, -16);
    // The largest value is 5 * 9000 + 3 * 17 = 45051, which fits 16 bits.
    testing::fillRaw(*p565, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 9000 + y * 17); });
    ASSERT_TRUE(writePng(*p565, dir / "565.png"));
    auto opaque = readPng(dir / "565.png");
    ASSERT_NE(opaque, nullptr);
    EXPECT_FALSE(opaque->useAlpha());
    // The file comes back with full colours, so raw pixels are compared with what colourAt makes
    // of the 5-6-5 originals.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(getPixelRaw(*opaque, x, y), colourAt(*p565, x, y));

    EXPECT_EQ(readPng(dir / "missing.png"), nullptr);
    auto none = createImage(0, 3, 32, 0, 0);
    EXPECT_FALSE(writePng(*none, dir / "none.png"));
}

} // namespace
} // namespace kestrel::graphics
