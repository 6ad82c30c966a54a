// Where copyPixels draws and which source pixels it takes: scaling, clipping,
// masks and quads.
#include <gtest/gtest.h>

#include "graphics/PixelCopier.h"
#include "tests/graphics/TestImages.h"

namespace kestrel::graphics {
namespace {

// A 32-bit picture whose pixel tells its own position: 0xFF00XXYY.
std::unique_ptr<Image> positions(int32_t width, int32_t height) {
    // Column and row get one byte each, so positions stay distinct up to 256 x 256. The 0xFF on
    // top sets a drawn pixel (0, 0) apart from the 0 of an untouched destination, which the tests
    // below rely on.
    auto image = testing::makeImage(width, height, 32);
    testing::fillRaw(*image, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); });
    return image;
}

// Must pack exactly as positions() does: at(50, 3) is 0xFF003203.
uint32_t at(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); }

TEST(CopyGeometry, HalfSizeTakesEverySecondColumnAndRowFromZero) {
    auto src = positions(100, 100);
    auto dst = testing::makeImage(50, 50, 32);
    CopyParams p;
    p.srcRect = {0, 0, 100, 100};
    p.dstRect = {0, 0, 50, 50};
    // copyPixelsRoute also makes the draw, so the pixel checks below depend on this call. The step
    // is exactly 2, which leaves no rounding: columns 0, 2, up to 98 are read.
    EXPECT_EQ(copyPixelsRoute(*dst, src.get(), p), CopyRoute::General);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 50; ++x)
            ASSERT_EQ(getPixelRaw(*dst, x, y), at(2 * x, 2 * y)) << x << ", " << y;
}

TEST(CopyGeometry, ScalingStepsInSixteenSixteen) {
    // 10 columns onto 30: column i reads (i * (10 * 65536 / 30)) >> 16.
    auto src = positions(10, 4);
    auto dst = testing::makeImage(30, 4, 32);
    CopyParams p;
    p.srcRect = {0, 0, 10, 4};
    p.dstRect = {0, 0, 30, 4};
    copyPixels(*dst, src.get(), p);
    // The integer division drops a third: 21845 instead of 21845.33. Destination columns 0 to 3
    // therefore all read source column 0, while the last source column gets only 28 and 29, since
    // 27 * 21845 = 589815 is still below 9 * 65536 = 589824.
    const int64_t step = 10 * 65536 / 30;
    for (int32_t x = 0; x < 30; ++x)
        EXPECT_EQ(getPixelRaw(*dst, x, 2), at(int32_t((x * step) >> 16), 2)) << x;
    EXPECT_EQ(getPixelRaw(*dst, 3, 0), at(0, 0)); // 3 * 21845 falls just short of 65536
}

// Clipping may shorten a draw but not shift or rescale it: each remaining pixel keeps the source
// position it has in the whole draw.
TEST(CopyGeometry, ClippedDrawsShowTheMatchingPartOfTheSource) {
    struct Case {
        const char* name;
        values::IntRect src, dst;
        // The source column and row shown at destination (x, y); -1 when not drawn.
        int32_t (*column)(int32_t x);
        int32_t (*row)(int32_t y);
    };
    // In the doubled case the destination runs from row -100 to 100, so visible row 0 is 100 rows
    // into the draw and shows source row 50, and row 99 shows row 99. Where the source reaches
    // past the picture, as with columns 50 to 150, the matching destination part stays untouched
    // instead of repeating the edge.
    const Case cases[] = {
        {"left half outside",
         {0, 0, 100, 100},
         {-50, 0, 50, 100},
         [](int32_t x) { return x < 50 ? x + 50 : -1; },
         [](int32_t y) { return y; }},
        {"top half outside, doubled",
         {0, 0, 100, 100},
         {0, -100, 100, 100},
         [](int32_t x) { return x; },
         [](int32_t y) { return 50 + y / 2; }},
        {"doubled across, left outside",
         {0, 0, 100, 100},
         {-100, 0, 100, 100},
         [](int32_t x) { return 50 + x / 2; },
         [](int32_t y) { return y; }},
        {"source beyond its right edge",
         {50, 0, 150, 100},
         {0, 0, 100, 100},
         [](int32_t x) { return x < 50 ? x + 50 : -1; },
         [](int32_t y) { return y; }},
        {"source above its top edge",
         {0, -30, 100, 70},
         {0, 0, 100, 100},
         [](int32_t x) { return x; },
         [](int32_t y) { return y >= 30 ? y - 30 : -1; }},
        {"beyond the destination's far corner",
         {0, 0, 100, 100},
         {60, 70, 160, 170},
         [](int32_t x) { return x >= 60 ? x - 60 : -1; },
         [](int32_t y) { return y >= 70 ? y - 70 : -1; }},
    };
    auto src = positions(100, 100);
    for (const Case& c : cases) {
        auto dst = testing::makeImage(100, 100, 32);
        CopyParams p;
        p.srcRect = c.src;
        p.dstRect = c.dst;
        copyPixels(*dst, src.get(), p);
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x) {
                // Column and row are worked out apart, and a -1 from either one means that the
                // pixel must still hold its initial 0.
                const int32_t sx = c.column(x), sy = c.row(y);
                const uint32_t want = sx < 0 || sy < 0 ? 0u : at(sx, sy);
                ASSERT_EQ(getPixelRaw(*dst, x, y), want) << c.name << " at " << x << ", " << y;
            }
    }
}

TEST(CopyGeometry, AMaskSmallerThanTheSourceLimitsTheDraw) {
    auto src = positions(20, 20);
    auto mask = testing::makeImage(10, 10, 1); // all clear: draw
    setPixelRaw(*mask, 3, 4, 1);               // except source pixel (8, 9)
    // The mask is laid over the source, not the destination. It covers source columns 5 to 14,
    // which appear at 5 to 14 unscaled and at 10 to 29 when doubled, and the hole at (8, 9) grows
    // to a 2 x 2 block.
    for (int32_t scale : {1, 2}) {
        auto dst = testing::makeImage(40, 40, 32);
        CopyParams p;
        p.srcRect = {0, 0, 20, 20};
        p.dstRect = {0, 0, 20 * scale, 20 * scale};
        p.maskImage = mask.get();
        p.maskOffset = {5, 5};
        copyPixels(*dst, src.get(), p);
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const int32_t sx = x / scale, sy = y / scale;
                const bool drawn = x < 20 * scale && y < 20 * scale && sx >= 5 && sx < 15 && sy >= 5 && sy < 15 &&
                                   !(sx == 8 && sy == 9);
                ASSERT_EQ(getPixelRaw(*dst, x, y), drawn ? at(sx, sy) : 0u)
                    << "scale " << scale << " at " << x << ", " << y;
            }
    }
    // A source rectangle inside the mask keeps its own size.
    auto dst = testing::makeImage(40, 40, 32);
    CopyParams p;
    // The rectangle lies wholly within the mask's columns and rows 5 to 14, so the mask must not
    // shrink or move the draw. Destination (1, 1) is source (7, 7), and (2, 2) is already past the
    // end.
    p.srcRect = {6, 6, 8, 8};
    p.dstRect = {0, 0, 2, 2};
    p.maskImage = mask.get();
    p.maskOffset = {5, 5};
    copyPixels(*dst, src.get(), p);
    EXPECT_EQ(getPixelRaw(*dst, 1, 1), at(7, 7));
    EXPECT_EQ(getPixelRaw(*dst, 2, 2), 0u);
}

TEST(CopyGeometry, EmptyMattesAndUnusableMasksCountAsNoMask) {
    auto src = positions(4, 4);
    auto matte = testing::makeImage(4, 4, 1);
    testing::fillRaw(*matte, [](int32_t, int32_t) { return 1u; }); // would hide everything
    // The flag alone must switch the matte off, since its bits are all set and a set bit hides a
    // pixel.
    matte->setEmptyMatte(true);
    // Masks elsewhere in these tests have 1 or 8 bits. One of 4 bits must be passed over, not read
    // as if it had another depth.
    auto deep = testing::makeImage(4, 4, 4);
    testing::fillRaw(*deep, [](int32_t, int32_t) { return 15u; });
    for (const Image* mask : {static_cast<const Image*>(matte.get()), static_cast<const Image*>(deep.get())}) {
        for (int32_t ink : {8, 9}) {
            auto dst = testing::makeImage(4, 4, 32);
            CopyParams p;
            p.srcRect = p.dstRect = {0, 0, 4, 4};
            p.ink = ink;
            p.maskImage = mask;
            copyPixels(*dst, src.get(), p);
            EXPECT_EQ(getPixelRaw(*dst, 3, 3), at(3, 3)) << "ink " << ink;
        }
    }
}

// A quad over a destination, read back as the source position each pixel shows.
std::unique_ptr<Image> drawQuad(const Quad& quad, int32_t width, int32_t height, int32_t srcWidth, int32_t srcHeight) {
    // The quad alone places the picture, as dstRect is left at its default. The route check below
    // is also the call that draws, and it requires some part of the quad to be drawn.
    auto src = positions(srcWidth, srcHeight);
    auto dst = testing::makeImage(width, height, 32);
    CopyParams p;
    p.srcRect = {0, 0, srcWidth, srcHeight};
    p.quad = quad;
    EXPECT_EQ(copyPixelsRoute(*dst, src.get(), p), CopyRoute::Quad);
    return dst;
}

TEST(CopyGeometry, AnUprightQuadDrawsLikeItsRectangle) {
    auto viaQuad = drawQuad(computeQuad(0, 0, 30, 20, 0, 0, false, false, 5, 7), 50, 40, 30, 20);
    auto src = positions(30, 20);
    auto viaRect = testing::makeImage(50, 40, 32);
    CopyParams p;
    p.srcRect = {0, 0, 30, 20};
    // The picture's 30 x 20 pixels placed at (5, 7) end at 5 + 30 = 35 and 7 + 20 = 27. The empty
    // string expected below is how firstDifference reports equal images.
    p.dstRect = {5, 7, 35, 27};
    copyPixels(*viaRect, src.get(), p);
    EXPECT_EQ(testing::firstDifference(*viaQuad, *viaRect), "");
}

TEST(CopyGeometry, FlippedAndTurnedQuadsShowEverySourcePixelOnce) {
    struct Case {
        const char* name;
        Quad quad;
        // Source position shown at destination (x, y) inside the picture.
        std::pair<int32_t, int32_t> (*source)(int32_t x, int32_t y);
    };
    // A flip mirrors the picture within its own box, so its place stays (0, 0). A turn goes about
    // the picture's top left corner and swings it away, so the place makes up for it: (10, 20)
    // after a half turn, (20, 0) after a quarter. There, destination (19, 0) shows source (0, 0).
    const Case cases[] = {
        {"flipH", computeQuad(0, 0, 10, 20, 0, 0, true, false, 0, 0),
         [](int32_t x, int32_t y) {
             return std::pair{9 - x, y};
         }},
        {"flipV", computeQuad(0, 0, 10, 20, 0, 0, false, true, 0, 0),
         [](int32_t x, int32_t y) {
             return std::pair{x, 19 - y};
         }},
        {"turned a half", computeQuad(0, 0, 10, 20, 180, 0, false, false, 10, 20),
         [](int32_t x, int32_t y) {
             return std::pair{9 - x, 19 - y};
         }},
        // A quarter turn clockwise: the picture's top edge runs down its right side.
        {"turned a quarter", computeQuad(0, 0, 10, 20, 90, 0, false, false, 20, 0),
         [](int32_t x, int32_t y) {
             return std::pair{y, 19 - x};
         }},
    };
    for (const Case& c : cases) {
        // The case is picked out by its name, so renaming it in the table must be matched here;
        // otherwise the 20 x 10 box is checked as 10 x 20.
        const bool turned = std::string(c.name) == "turned a quarter";
        const int32_t w = turned ? 20 : 10, h = turned ? 10 : 20;
        auto dst = drawQuad(c.quad, 30, 30, 10, 20);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 30; ++x) {
                const bool inside = x < w && y < h;
                // Called for pixels outside the picture too, where it may give negative positions
                // (9 - 29 = -20). They are not used, because the expected value is then 0.
                const auto [sx, sy] = c.source(x, y);
                ASSERT_EQ(getPixelRaw(*dst, x, y), inside ? at(sx, sy) : 0u) << c.name << " at " << x << ", " << y;
            }
    }
}

TEST(CopyGeometry, QuadsClipToTheDestinationAndSkipSourceOutsideThePicture) {
    // Half the quad lies left of the destination.
    auto dst = drawQuad(computeQuad(0, 0, 10, 10, 0, 0, false, false, -5, 0), 10, 10, 10, 10);
    // Placed at x = -5, the quad covers columns -5 to 4, so column 0 shows source column 5, column
    // 4 shows column 9, and column 5 is already outside.
    EXPECT_EQ(getPixelRaw(*dst, 0, 0), at(5, 0));
    EXPECT_EQ(getPixelRaw(*dst, 4, 9), at(9, 9));
    EXPECT_EQ(getPixelRaw(*dst, 5, 0), 0u);

    // A source rectangle reaching past the picture draws only the picture's part.
    auto src = positions(10, 10);
    auto out = testing::makeImage(20, 20, 32);
    CopyParams p;
    // Twenty source columns meet a quad twenty wide, so destination column x reads source column x
    // - 10: 9 falls on -1 and stays untouched, 10 shows column 0 and 19 shows column 9.
    p.srcRect = {-10, 0, 10, 10};
    p.quad = computeQuad(0, 0, 20, 10, 0, 0, false, false, 0, 0);
    copyPixels(*out, src.get(), p);
    EXPECT_EQ(getPixelRaw(*out, 9, 5), 0u);
    EXPECT_EQ(getPixelRaw(*out, 10, 5), at(0, 5));
    EXPECT_EQ(getPixelRaw(*out, 19, 5), at(9, 5));
}

} // namespace
} // namespace kestrel::graphics
