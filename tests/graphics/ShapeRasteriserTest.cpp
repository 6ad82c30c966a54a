// The shape rasteriser, pixel by pixel on small 8-bit images: '#' is the pen or
// brush, 'o' the outline of a fill, '.' untouched.
#include <gtest/gtest.h>

#include <climits>

#include "graphics/PixelFormat.h"
#include "graphics/ShapeRasteriser.h"
#include "tests/graphics/ImageValueSupport.h"
#include "tests/graphics/TestImages.h"

namespace kestrel::graphics {
namespace {

using testing::art;
using testing::lines;
using values::IntRect;

// Both values must differ from each other and from 0, which is what an untouched pixel of a new
// image reads as.
constexpr uint32_t kInk = 7;
constexpr uint32_t kEdge = 9;
const std::map<uint32_t, char> kLegend{{0, '.'}, {kInk, '#'}, {kEdge, 'o'}};

// Outlines the shape with kInk on a fresh 8-bit image and returns the picture as text, one line
// per row. When touched is given, it receives the rectangle that drawShape reports.
std::string drawn(int32_t w, int32_t h, ShapeType shape, IntRect rect, int32_t lineSize, IntRect* touched = nullptr) {
    auto image = testing::makeImage(w, h, 8);
    const IntRect t = drawShape(*image, shape, rect, lineSize, kInk);
    if (touched != nullptr) *touched = t;
    return art(*image, kLegend);
}

// Fills with kInk and outlines with kEdge, so the text shows which pixels the pen took from the
// brush. A lineSize of 0 leaves the fill alone.
std::string filled(int32_t w, int32_t h, ShapeType shape, IntRect rect, int32_t lineSize) {
    auto image = testing::makeImage(w, h, 8);
    fillShape(*image, shape, rect, lineSize, kInk, kEdge);
    return art(*image, kLegend);
}

// Each row ends in a newline, the last one too, to match the text that art returns.
std::string blank(int32_t w, int32_t h) {
    std::string text;
    for (int32_t y = 0; y < h; ++y)
        text.append(static_cast<size_t>(w), '.').append("\n");
    return text;
}

// The one-pixel outline of a circle in (1, 1, 11, 11), used for the oval and for a roundRect whose
// corners take up the whole box.
const std::string kRing =
    lines({"............", "....####....", "..##....##..", "..#......#..", ".#........#.", ".#........#.",
           ".#........#.", ".#........#.", "..#......#..", "..##....##..", "....####....", "............"});

// The same silhouette as kRing with each row filled between its outermost pixels, so fill and
// outline must agree on the edge.
const std::string kDisc =
    lines({"............", "....####....", "..########..", "..########..", ".##########.", ".##########.",
           ".##########.", ".##########.", "..########..", "..########..", "....####....", "............"});

TEST(ShapeRasteriser, OutlinesLieInsideTheRectangle) {
    IntRect touched;
    EXPECT_EQ(drawn(12, 12, ShapeType::Rect, {1, 1, 11, 11}, 1, &touched),
              lines({"............", ".##########.", ".#........#.", ".#........#.", ".#........#.", ".#........#.",
                     ".#........#.", ".#........#.", ".#........#.", ".#........#.", ".##########.", "............"}));
    // Right and bottom are exclusive: the pixels written are 1 to 10 on both axes.
    EXPECT_EQ(touched, (IntRect{1, 1, 11, 11}));
    // A pen 4 wide on (1, 1, 11, 11) is the rectangle (3, 3, 9, 9) outlined:
    // a band of 4 pixels inside the given rectangle.
    EXPECT_EQ(drawn(12, 12, ShapeType::Rect, {1, 1, 11, 11}, 4),
              lines({"............", ".##########.", ".##########.", ".##########.", ".##########.", ".####..####.",
                     ".####..####.", ".##########.", ".##########.", ".##########.", ".##########.", "............"}));
    // An odd pen: 3 pixels, the rectangle shrunk by 1.
    EXPECT_EQ(drawn(12, 10, ShapeType::Rect, {1, 1, 11, 9}, 3),
              lines({"............", ".##########.", ".##########.", ".##########.", ".###....###.", ".###....###.",
                     ".##########.", ".##########.", ".##########.", "............"}));
}

TEST(ShapeRasteriser, EllipsesAndRoundCorners) {
    IntRect touched;
    EXPECT_EQ(drawn(12, 12, ShapeType::Oval, {1, 1, 11, 11}, 1, &touched), kRing);
    EXPECT_EQ(touched, (IntRect{1, 1, 11, 11}));
    // Corners of 20 x 20 shrink to the rectangle: a 10 x 10 roundRect is a circle.
    EXPECT_EQ(drawn(12, 12, ShapeType::RoundRect, {1, 1, 11, 11}, 1), kRing);
    EXPECT_EQ(filled(12, 12, ShapeType::Oval, {1, 1, 11, 11}, 0), kDisc);
    EXPECT_EQ(filled(12, 12, ShapeType::RoundRect, {1, 1, 11, 11}, 0), kDisc);
    // An inverted rectangle draws the same shape.
    EXPECT_EQ(filled(12, 12, ShapeType::Oval, {11, 11, 1, 1}, 0), kDisc);
}

TEST(ShapeRasteriser, RoundRectCornersAreTwentyPixelsWhateverTheSize) {
    struct Row {
        int32_t y, first, last; // pixels first..last
    };
    // 30 pixels a side leaves a straight stretch of 10 between the 20-pixel corners, so the
    // corners are not shrunk here as they are in a 10 x 10 box.
    auto image = testing::makeImage(30, 30, 8);
    fillShape(*image, ShapeType::RoundRect, {0, 0, 30, 30}, 0, kInk, kEdge);
    // Here the radius is 15: row 5 has its centre 9.5 from the middle and starts 15 - sqrt(15^2 -
    // 9.5^2), about 3.4, in, which gives pixel 3. The roundRect starts that row at pixel 1.
    auto oval = testing::makeImage(30, 30, 8);
    fillShape(*oval, ShapeType::Oval, {0, 0, 30, 30}, 0, kInk, kEdge);
    // Gives the first and last kInk pixel of a row, both inclusive, or (-1, -1) for a row without
    // one. Gaps between the two are not noticed.
    auto span = [](const Image& im, int32_t y) {
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < im.width(); ++x)
            if (getPixelRaw(im, x, y) == kInk) {
                if (first < 0) first = x;
                last = x;
            }
        return std::pair{first, last};
    };
    // Quarter ellipses of radius 10: row 0 starts 10 - sqrt(10^2 - 9.5^2) in.
    for (const Row& r : {Row{0, 7, 22}, Row{1, 5, 24}, Row{5, 1, 28}, Row{9, 0, 29}, Row{15, 0, 29}, Row{29, 7, 22}})
        EXPECT_EQ(span(*image, r.y), std::pair(r.first, r.last)) << "row " << r.y;
    // An ellipse of the same box is rounder.
    EXPECT_EQ(span(*oval, 5), std::pair(3, 26));
    EXPECT_EQ(span(*oval, 15), std::pair(0, 29));
}

TEST(ShapeRasteriser, FillsAreOutlinedOnTheirEdge) {
    // The brush covers (2, 2, 8, 8); a pen of 2 is centred on its edge, one
    // pixel outside and one inside.
    EXPECT_EQ(filled(10, 10, ShapeType::Rect, {2, 2, 8, 8}, 2),
              lines({"..........", ".oooooooo.", ".oooooooo.", ".oo####oo.", ".oo####oo.", ".oo####oo.", ".oo####oo.",
                     ".oooooooo.", ".oooooooo.", ".........."}));
    // A pen of 1 cannot straddle the edge, so it takes the outermost pixels of the brush, 2 and 7,
    // and leaves a 4 x 4 centre.
    EXPECT_EQ(filled(10, 10, ShapeType::Rect, {2, 2, 8, 8}, 1),
              lines({"..........", "..........", "..oooooo..", "..o####o..", "..o####o..", "..o####o..", "..o####o..",
                     "..oooooo..", "..........", ".........."}));
    // A line has no inside, so fillShape draws nothing for it, not even the outline.
    EXPECT_EQ(filled(10, 10, ShapeType::Line, {2, 2, 8, 8}, 1), blank(10, 10));
}

TEST(ShapeRasteriser, ThinLinesStepAlongTheLongerAxisAndLeaveOutTheirEnd) {
    // Ten steps in x climb four rows, so pixel x is in row 0.4x rounded: x = 4, 5 and 6 give 1.6,
    // 2.0 and 2.4, all row 2. The end (10, 4) stays unset.
    EXPECT_EQ(drawn(11, 5, ShapeType::Line, {0, 0, 10, 4}, 1),
              lines({"##.........", "..##.......", "....###....", ".......##..", ".........#."}));
    // Drawn the other way, the same slope leaves out (0, 0) and sets (10, 4), so the direction of
    // a line shows in its pixels.
    EXPECT_EQ(drawn(11, 5, ShapeType::Line, {10, 4, 0, 0}, 1),
              lines({".#.........", "..##.......", "....###....", ".......##..", ".........##"}));
    IntRect touched;
    const std::string diagonal = drawn(12, 12, ShapeType::Line, {1, 1, 11, 11}, 1, &touched);
    // The last pixel set is (10, 10), so the exclusive corner (11, 11) is also the end point that
    // was left out.
    EXPECT_EQ(touched, (IntRect{1, 1, 11, 11}));
    // A text row is 13 characters long, 12 pixels and a newline, hence y * 13 + x.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x)
            EXPECT_EQ(diagonal[static_cast<size_t>(y * 13 + x)], x == y && x >= 1 && x <= 10 ? '#' : '.')
                << x << "," << y;
    // Ends closer than the pen's width turn the line vertical or horizontal.
    EXPECT_EQ(
        drawn(6, 10, ShapeType::Line, {3, 1, 4, 9}, 1),
        lines({"......", "...#..", "...#..", "...#..", "...#..", "...#..", "...#..", "...#..", "...#..", "......"}));
    // The second end's row 6 is given up: the line stays on row 5 and covers x 1 to 9.
    EXPECT_EQ(drawn(12, 7, ShapeType::Line, {1, 5, 10, 6}, 1),
              lines({"............", "............", "............", "............", "............", ".#########..",
                     "............"}));
    // Start and end are the same point, and the end is left out, so nothing remains.
    EXPECT_EQ(drawn(4, 4, ShapeType::Line, {2, 2, 2, 2}, 1), blank(4, 4));
}

TEST(ShapeRasteriser, WideLinesCoverTheirWidthWithRoundEnds) {
    IntRect touched;
    // The ends are one column apart, less than the pen's 4, so the line becomes vertical at x = 5
    // and covers columns 3 to 6. The round ends add half the pen, 2 rows, above row 3 and below
    // row 13, which gives the touched rows 1 to 14.
    EXPECT_EQ(drawn(10, 16, ShapeType::Line, {5, 3, 6, 13}, 4, &touched),
              lines({"..........", "....##....", "...####...", "...####...", "...####...", "...####...", "...####...",
                     "...####...", "...####...", "...####...", "...####...", "...####...", "...####...", "...####...",
                     "....##....", ".........."}));
    EXPECT_EQ(touched, (IntRect{3, 1, 7, 15}));
    // An odd pen is centred on the line's pixels.
    EXPECT_EQ(drawn(15, 9, ShapeType::Line, {2, 5, 12, 5}, 3),
              lines({"...............", "...............", "...............", "...............", ".#############.",
                     ".#############.", ".#############.", "...............", "..............."}));
}

TEST(ShapeRasteriser, NoPenDrawsNothingAndAHugePenFillsTheShape) {
    const std::string empty = blank(6, 6);
    // Zero and negative sizes mean no pen. INT32_MIN is the extreme, where negating or subtracting
    // would overflow.
    for (int32_t lineSize : {0, -1, INT32_MIN})
        for (ShapeType shape : {ShapeType::Rect, ShapeType::RoundRect, ShapeType::Oval, ShapeType::Line}) {
            // Starts out non-empty, so the check below passes only when drawShape reports an empty
            // rectangle.
            IntRect touched{1, 1, 2, 2};
            EXPECT_EQ(drawn(6, 6, shape, {0, 0, 6, 6}, lineSize, &touched), empty);
            EXPECT_TRUE(touched.isEmpty());
        }
    // A pen wider than the 10-pixel box leaves no hole, so the outline equals the fill, and
    // nothing spills outside the shape. INT32_MAX is there because adding it to a coordinate above
    // 0 would overflow 32 bits.
    for (int32_t lineSize : {11, 1000, INT32_MAX}) {
        EXPECT_EQ(drawn(12, 12, ShapeType::Oval, {1, 1, 11, 11}, lineSize), kDisc) << lineSize;
        EXPECT_EQ(drawn(12, 12, ShapeType::Rect, {1, 1, 11, 11}, lineSize),
                  filled(12, 12, ShapeType::Rect, {1, 1, 11, 11}, 0))
            << lineSize;
    }
}

TEST(ShapeRasteriser, EveryPixelFormatTakesTheRawValue) {
    struct Case {
        int32_t format;
        uint32_t raw;
    };
    // Raw values are stored as given, with no palette or colour conversion, so each fits its
    // format. The bytes of the 24-bit and 32-bit values differ, which makes a wrong byte order
    // visible.
    for (const Case c : {Case{1, 1}, Case{4, 11}, Case{8, 200}, Case{16, 0x7C1F}, Case{-16, 0xF81F},
                         Case{24, 0xFF123456}, Case{32, 0x80563412}}) {
        auto image = testing::makeImage(8, 8, c.format);
        fillShape(*image, ShapeType::Rect, {2, 3, 5, 7}, 0, c.raw, 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // The same half-open rule as for outlines: columns 2 to 4 and rows 3 to 6.
                const bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
                // Untouched 24-bit pixels read with 0xFF in the top byte.
                const uint32_t untouched = c.format == 24 ? 0xFF000000u : 0u;
                EXPECT_EQ(getPixelRaw(*image, x, y), inside ? c.raw : untouched) << c.format << " at " << x << "," << y;
            }
    }
}

TEST(ShapeRasteriser, WholePackedImagesAreFilledByteByByte) {
    struct Case {
        int32_t format;
        uint32_t raw;
        uint8_t byte;
    };
    // The expected byte is the pixel value repeated: eight 1s make 0xFF, binary 10 four times
    // makes 0xAA, and 0101 twice makes 0x55.
    for (const Case c : {Case{1, 1, 0xFF}, Case{1, 0, 0x00}, Case{2, 2, 0xAA}, Case{4, 5, 0x55}}) {
        // Thirteen pixels do not fill a whole number of bytes in any of these formats, so the loop
        // over stride * height also checks the unused bits and the padding of each row.
        auto image = testing::makeImage(13, 3, c.format);
        // The rectangle reaches past all four sides, and the returned one is cut down to the
        // image.
        EXPECT_EQ(fillShape(*image, ShapeType::Rect, {-5, -5, 20, 20}, 0, c.raw, 0), image->bounds());
        for (int32_t i = 0; i < image->stride() * image->height(); ++i)
            ASSERT_EQ(image->pixels()[i], c.byte) << "format " << c.format << " byte " << i;
    }
    // Part of a 2-bit image is not drawn: its pixels are not written one by one.
    auto quarter = testing::makeImage(8, 8, 2);
    // An empty result reports that nothing was drawn. Had the value 3 been stored, the first byte,
    // which holds four pixels, would be 0xFF.
    EXPECT_TRUE(fillShape(*quarter, ShapeType::Rect, {0, 0, 4, 4}, 0, 3, 0).isEmpty());
    EXPECT_EQ(quarter->pixels()[0], 0);
}

} // namespace
} // namespace kestrel::graphics
