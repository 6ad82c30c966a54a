// Input that scripts and media can hand the copier by mistake: nothing may
// crash or write outside an image (the sanitized build runs these).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "graphics/PaletteSet.h"
#include "graphics/PixelCopier.h"
#include "tests/graphics/TestImages.h"

namespace kestrel::graphics {
namespace {

// Two rectangle edges at -kFar and kFar lie 2147483648 apart, one more than an int32_t holds,
// while kFar + 8 still fits. So a width worked out in 32 bits overflows although each edge is a
// valid number.
constexpr int32_t kFar = 1 << 30;
// RandomDrawsStayInsideTheirImages picks from this list with a literal modulus of 8, so the list
// and that number have to change together.
const int32_t kFormats[] = {1, 2, 4, 8, 16, -16, 24, 32};
const int32_t kInks[] = {0, 1, 7, 8, 9, 32, 36, 40, 41, 50, 51, 52, 53, 99, -1};

// Fills the whole buffer with one byte, row padding included, instead of going pixel by pixel, so
// one value serves every depth. 32-bit images are made with an alpha channel, which gives them a
// partly clear alpha equal to the byte.
std::unique_ptr<Image> filled(int32_t w, int32_t h, int32_t format, uint8_t byte) {
    auto image = testing::makeImage(w, h, format, format == 32 ? 1 : 0, -1);
    if (image->hasPixels())
        std::fill_n(image->pixels(), static_cast<size_t>(image->stride()) * static_cast<size_t>(image->height()), byte);
    return image;
}

// Draws with every format pair and ink; returns how many pixels of the
// destinations changed.
int64_t drawEverywhere(CopyParams p, int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH,
                       const Image* mask = nullptr) {
    // One call makes 8 x 8 x 15 = 960 draws. `p` is a copy, so overwriting its ink and mask below
    // leaves the caller's parameters as they were.
    int64_t changed = 0;
    for (int32_t sf : kFormats)
        for (int32_t df : kFormats)
            for (int32_t ink : kInks) {
                // Both images are made anew for each draw, so no draw sees the result of an
                // earlier one. 0x5C and 0xA3 are bitwise complements: a raw copy between equal
                // formats changes each pixel at 1 bit as well as at 32.
                auto src = filled(srcW, srcH, sf, 0x5C);
                auto dst = filled(dstW, dstH, df, 0xA3);
                auto before = testing::cloneImage(*dst);
                p.ink = ink;
                p.maskImage = mask;
                copyPixels(*dst, src.get(), p);
                // Only pixels inside the destination are compared, and a pixel rewritten with its
                // old value does not count. Writes outside the buffer are left for the sanitizer
                // to report.
                for (int32_t y = 0; y < dst->height(); ++y)
                    for (int32_t x = 0; x < dst->width(); ++x)
                        changed += getPixelRaw(*dst, x, y) != getPixelRaw(*before, x, y) ? 1 : 0;
            }
    return changed;
}

TEST(BadInput, EmptyAndInvertedRectanglesDrawNothing) {
    // In order: no width, no height, neither, a right edge one column before the left (3 to 2),
    // and a bottom edge one row above the top (8 to 7). The loop tries each as the source and then
    // as the destination, with a good 8 x 8 rectangle on the other side.
    const values::IntRect empties[] = {{0, 0, 0, 5}, {0, 0, 5, 0}, {5, 5, 0, 0}, {3, 0, 2, 8}, {0, 8, 8, 7}};
    for (const auto& r : empties) {
        CopyParams p;
        p.srcRect = r;
        p.dstRect = {0, 0, 8, 8};
        EXPECT_EQ(drawEverywhere(p, 8, 8, 8, 8), 0);
        p.srcRect = {0, 0, 8, 8};
        p.dstRect = r;
        EXPECT_EQ(drawEverywhere(p, 8, 8, 8, 8), 0);
    }
}

TEST(BadInput, ZeroSizedImagesDrawNothing) {
    CopyParams p;
    p.srcRect = p.dstRect = {0, 0, 4, 4};
    EXPECT_EQ(drawEverywhere(p, 0, 4, 4, 4), 0);
    EXPECT_EQ(drawEverywhere(p, 4, 0, 4, 4), 0);
    // A destination without columns has no pixels to count, so this result is 0 whatever happens;
    // the call matters for finishing without a bad access.
    EXPECT_EQ(drawEverywhere(p, 4, 4, 0, 4), 0);
    // An empty 8-bit mask covers nothing (inks 52 and 53 pass over 1-bit masks).
    auto noMask = testing::makeImage(0, 0, 8);
    EXPECT_EQ(drawEverywhere(p, 4, 4, 4, 4, noMask.get()), 0);
    // Setting a quad moves the draw from the rectangle code to the quad code, so the empty source
    // has to be caught there as well.
    p.quad = computeQuad(0, 0, 4, 4, 30, 0, false, false, 2, 2);
    EXPECT_EQ(drawEverywhere(p, 0, 4, 4, 4), 0);
}

TEST(BadInput, RectanglesFarOutsideStayClipped) {
    struct Case {
        values::IntRect src, dst;
        bool draws;
    };
    // The widest rectangles here run from INT32_MIN to INT32_MAX, a width of 4294967295 that needs
    // 64-bit arithmetic. `draws` speaks of the sum over all formats and inks: true asks for at
    // least one changed pixel in the 960 draws, false for none.
    const Case cases[] = {
        {{0, 0, 8, 8}, {kFar, kFar, kFar + 8, kFar + 8}, false},
        {{0, 0, 8, 8}, {-kFar, -kFar, -kFar + 8, -kFar + 8}, false},
        {{0, 0, 8, 8}, {-kFar, -kFar, kFar, kFar}, true},
        {{-kFar, -kFar, kFar, kFar}, {0, 0, 8, 8}, true},
        {{kFar, kFar, kFar + 8, kFar + 8}, {0, 0, 8, 8}, false},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, true},
        {{0, 0, 1, 1}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, true},
        // One column for the whole row: its sample is kept inside the picture.
        {{INT32_MIN, 0, INT32_MAX, 8}, {0, 0, 1, 8}, true},
    };
    for (const Case& c : cases) {
        CopyParams p;
        p.srcRect = c.src;
        p.dstRect = c.dst;
        const int64_t changed = drawEverywhere(p, 8, 8, 8, 8);
        if (c.draws) {
            EXPECT_GT(changed, 0) << c.dst.left << ", " << c.src.left;
        } else {
            EXPECT_EQ(changed, 0) << c.dst.left << ", " << c.src.left;
        }
    }
    // A giant upscale of one pixel fills the destination with it.
    auto src = testing::makeImage(1, 1, 32);
    setPixelRaw(*src, 0, 0, 0xFF123456u);
    auto dst = testing::makeImage(8, 8, 32);
    CopyParams p;
    p.srcRect = {0, 0, 1, 1};
    p.dstRect = {-kFar, -kFar, kFar, kFar};
    copyPixels(*dst, src.get(), p);
    // The corner lies 1073741831 columns into a destination 2147483648 wide, about half way across
    // the single source pixel, so it must still read column 0.
    EXPECT_EQ(getPixelRaw(*dst, 7, 7), 0xFF123456u);
}

TEST(BadInput, QuadsWithNaNOrHugeCornersDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN compares false with everything, so a range test must be written to refuse it, and
    // converting NaN, infinity or 3e30 to an integer is undefined. The last quad is finite, fits
    // an int32_t and covers the destination, yet must draw nothing: it is refused for its size
    // alone.
    const Quad quads[] = {
        makeQuad({nan, 0}, {8, 0}, {8, 8}, {0, 8}),
        makeQuad({0, 0}, {inf, 0}, {8, 8}, {0, 8}),
        makeQuad({0, 0}, {8, 0}, {8, -inf}, {0, 8}),
        makeQuad({-3e30f, 0}, {3e30f, 0}, {3e30f, 8}, {-3e30f, 8}),
        makeQuad({0, 0}, {1e9f, 0}, {1e9f, 1e9f}, {0, 1e9f}),
    };
    for (const Quad& q : quads) {
        CopyParams p;
        p.srcRect = {0, 0, 8, 8};
        p.quad = q;
        EXPECT_EQ(drawEverywhere(p, 8, 8, 8, 8), 0);
    }
}

// Nothing is expected of the pixels here and the counts are dropped. The test passes when each
// draw returns without a bad access, so it does not show that these shapes look right.
TEST(BadInput, DegenerateAndTwistedQuadsStayInside) {
    const Quad quads[] = {
        makeQuad({4, 4}, {4, 4}, {4, 4}, {4, 4}),            // a point
        makeQuad({0, 0}, {8, 8}, {0, 0}, {8, 8}),            // a line
        makeQuad({0, 0}, {8, 8}, {8, 0}, {0, 8}),            // a bow tie
        makeQuad({-100, -50}, {300, 7}, {9, 900}, {-40, 3}), // far corners
        makeQuad({0.5, 0.5}, {7.5, 0.25}, {7.75, 7.5}, {0.25, 7.75}),
        makeQuad({16000000, 0}, {-16000000, 1}, {16000000, 2}, {-16000000, 3}), // steep slopes
    };
    for (const Quad& q : quads) {
        CopyParams p;
        p.srcRect = {-4, -4, 12, 12}; // beyond the picture as well
        p.quad = q;
        drawEverywhere(p, 8, 8, 8, 8);
        // The opposite extreme: the whole quad reads from a single source pixel.
        p.srcRect = {0, 0, 1, 1};
        drawEverywhere(p, 8, 8, 8, 8);
    }
    // A one-pixel quad into a huge source rectangle: the steps stay bounded.
    CopyParams p;
    p.srcRect = {-kFar, -kFar, kFar, kFar};
    // Three columns share a source 2147483648 wide, so one step to the right moves about 715
    // million source pixels.
    p.quad = makeQuad({0, 0}, {3, 0}, {3, 3}, {0, 3});
    drawEverywhere(p, 8, 8, 8, 8);
}

TEST(BadInput, MasksSmallerThanTheSourceOrFarAway) {
    auto small = filled(3, 2, 1, 0x00);
    auto small8 = filled(3, 2, 8, 0x00);
    for (const Image* mask : {static_cast<const Image*>(small.get()), static_cast<const Image*>(small8.get())}) {
        // The offset places the mask in source coordinates. At {6, 7} the 3 x 2 mask covers
        // columns 6 to 8 and crosses the right and bottom edges of the 8 x 8 source; at {-2, -1}
        // only its last pixel lands, on (0, 0). Adding the width to INT32_MAX overflows 32 bits.
        for (values::IntPoint offset : {values::IntPoint{0, 0}, values::IntPoint{6, 7}, values::IntPoint{-2, -1},
                                        values::IntPoint{kFar, -kFar}, values::IntPoint{INT32_MAX, INT32_MIN}}) {
            CopyParams p;
            p.srcRect = {0, 0, 8, 8};
            p.dstRect = {0, 0, 16, 16};
            p.maskOffset = offset;
            drawEverywhere(p, 8, 8, 16, 16, mask);
            p.quad = computeQuad(4, 4, 8, 8, 45, 0, false, false, 8, 8);
            drawEverywhere(p, 8, 8, 16, 16, mask);
        }
    }
    // Far away, the mask covers nothing of the source: nothing is drawn.
    CopyParams p;
    p.srcRect = p.dstRect = {0, 0, 8, 8};
    p.maskOffset = {kFar, 0};
    // The 8-bit mask is used because inks 52 and 53 pass over a 1-bit one and could still draw.
    EXPECT_EQ(drawEverywhere(p, 8, 8, 8, 8, small8.get()), 0);
}

TEST(BadInput, ShortPalettesReadMissingEntriesAsBlack) {
    const std::vector<uint32_t> three = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    auto src = adoptDibSection({4, 1, 8, 4, PixelBuffer::allocate(4), three});
    ASSERT_NE(src, nullptr);
    // Indexes 0 and 2 have entries, 3 is the first one past the end, and 250 is far past it.
    for (int32_t x = 0; x < 4; ++x)
        setPixelRaw(*src, x, 0, std::vector<uint32_t>{0, 2, 3, 250}[static_cast<size_t>(x)]);
    for (int32_t format : {-16, 32, 8}) {
        // The 0x77 fill keeps an undrawn 16- or 32-bit pixel from reading as black, so the zeros
        // expected below must have been written.
        auto dst = filled(4, 1, format, 0x77);
        CopyParams p;
        p.srcRect = p.dstRect = {0, 0, 4, 1};
        copyPixels(*dst, src.get(), p);
        // The palette's channels are only 0 or 255, which 5 and 6 bits hold exactly, so the same
        // colours are expected at each depth once the top byte is masked off.
        EXPECT_EQ(colourAt(*dst, 0, 0) & 0xFFFFFF, 0xFF0000u) << format;
        EXPECT_EQ(colourAt(*dst, 1, 0) & 0xFFFFFF, 0x0000FFu) << format;
        EXPECT_EQ(colourAt(*dst, 2, 0) & 0xFFFFFF, 0u) << format;
        EXPECT_EQ(colourAt(*dst, 3, 0) & 0xFFFFFF, 0u) << format;
    }
}

TEST(BadInput, RandomDrawsStayInsideTheirImages) {
    std::mt19937 random(7);
    // Both ends are included, so any(0, 12) has 13 outcomes, zero sizes among them. The span is
    // taken in 64 bits so that the subtraction cannot overflow.
    auto any = [&](int32_t low, int32_t high) {
        return low + static_cast<int32_t>(random() % static_cast<uint32_t>(int64_t{high} - low + 1));
    };
    for (int round = 0; round < 400; ++round) {
        auto src = filled(any(0, 12), any(0, 12), kFormats[random() % 8], static_cast<uint8_t>(random()));
        auto dst = filled(any(0, 12), any(0, 12), kFormats[random() % 8], static_cast<uint8_t>(random()));
        auto mask = filled(any(0, 12), any(0, 12), random() % 2 == 0 ? 1 : 8, static_cast<uint8_t>(random()));
        CopyParams p;
        // The four edges are independent, so about half the rectangles are empty or inverted on
        // each axis, mixed with ones that cross the image edges.
        p.srcRect = {any(-20, 20), any(-20, 20), any(-20, 20), any(-20, 20)};
        p.dstRect = {any(-20, 20), any(-20, 20), any(-20, 20), any(-20, 20)};
        p.ink = kInks[random() % std::size(kInks)];
        // The range runs past 0 and 255 on both sides on purpose, and the colours below keep
        // random top bytes.
        p.blend = any(-10, 300);
        p.foreColor = random();
        p.bgColor = random();
        p.maskOffset = {any(-15, 15), any(-15, 15)};
        p.maskImage = random() % 2 == 0 ? mask.get() : nullptr;
        if (random() % 3 == 0)
            p.quad =
                computeQuad(static_cast<float>(any(-5, 5)), static_cast<float>(any(-5, 5)),
                            static_cast<float>(any(-5, 20)), static_cast<float>(any(-5, 20)),
                            static_cast<float>(any(-360, 360)), static_cast<float>(any(-80, 80)), random() % 2 == 0,
                            random() % 2 == 0, static_cast<float>(any(-10, 20)), static_cast<float>(any(-10, 20)));
        copyPixels(*dst, src.get(), p);
        // Source and destination share one buffer here, so rows read may already have been
        // written. Only the accesses are tested, not the picture.
        copyPixels(*dst, dst.get(), p); // an image drawn onto itself
    }
}

} // namespace
} // namespace kestrel::graphics
