/*
 * Draws stages with known pixel values through presentStage into frame buffers built in memory and
 * compares the result pixel by pixel. TestFrameBuffer is the destination, with free choice of
 * pitches and marker bytes around the pixels; numberedStage makes sources whose pixels can be told
 * apart; stagePixelShown works out separately which stage pixel a screen pixel must show. Together
 * they check orientations, memory layouts, clipping, refused input, small stages and format
 * conversion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "graphics/Image.h"
#include "graphics/PixelFormat.h"
#include "graphics/StagePresenter.h"

using namespace kestrel;
using graphics::Image;
using platform::FrameBuffer;
using platform::PixelRect;

namespace {

// A pixel counts as undrawn while all its bytes hold this marker, so a test that relies on
// untouched must not draw a pixel made only of this byte.
constexpr uint8_t kUntouched = 0xA5;

// A frame buffer of w x h pixels laid out with any pitches, inside a larger
// block filled with a marker so that writes outside the pixels show.
struct TestFrameBuffer {
    // Owns the bytes that fb.pixels points into. A copy of the struct would still draw into the
    // original's memory.
    std::vector<uint8_t> memory;
    FrameBuffer fb;

    TestFrameBuffer(int32_t w, int32_t h, int32_t bytes, int32_t xPitch, int32_t yPitch, int32_t format) {
        // Offsets of the four corners decide where pixel (0, 0) must lie.
        const int64_t xs[] = {0, int64_t{w - 1} * xPitch};
        const int64_t ys[] = {0, int64_t{h - 1} * yPitch};
        // With a negative pitch, pixel (0, 0) is not at the lowest address. For 24 x 32 pixels of
        // 2 bytes with pitches -64 and 2, low is 23 * -64 = -1472 and high is 62 + 2 = 64, so the
        // block has 1536 + 64 = 1600 bytes.
        const int64_t low = std::min(xs[0], xs[1]) + std::min(ys[0], ys[1]);
        const int64_t high = std::max(xs[0], xs[1]) + std::max(ys[0], ys[1]) + bytes;
        memory.assign(static_cast<size_t>(high - low + 64), kUntouched);
        // Subtracting low places the lowest pixel byte 32 bytes into the block, leaving 32 marker
        // bytes on either side. In the example above, pixel (0, 0) lies at 32 + 1472 = 1504 and
        // the last pixel ends at 1568.
        fb.pixels = memory.data() + 32 - low;
        fb.xPitchBytes = xPitch;
        fb.yPitchBytes = yPitch;
        fb.width = w;
        fb.height = h;
        fb.format = format;
        fb.bitsPerPixel = bytes * 8;
    }
    uint8_t* at(int32_t x, int32_t y) const {
        // Widening to ptrdiff_t first keeps the products out of 32-bit arithmetic; negative
        // pitches simply step backwards.
        return fb.pixels + ptrdiff_t{x} * fb.xPitchBytes + ptrdiff_t{y} * fb.yPitchBytes;
    }
    uint32_t pixel(int32_t x, int32_t y) const {
        uint32_t v = 0;
        // Copies 2 or 4 bytes into a zeroed value, so on a little-endian machine a 16-bit pixel
        // compares directly with a raw stage value. memcpy also works at any alignment.
        std::memcpy(&v, at(x, y), static_cast<size_t>(fb.bitsPerPixel / 8));
        return v;
    }
    bool untouched(int32_t x, int32_t y) const {
        for (int32_t i = 0; i < fb.bitsPerPixel / 8; ++i)
            if (at(x, y)[i] != kUntouched) return false;
        return true;
    }
    // Bytes outside every pixel that were written.
    size_t strayWrites() const {
        // Marks each byte that belongs to a pixel, then counts the unmarked ones that lost the
        // marker. Padding between rows counts as outside, so with a pitch of 2 * W + 12 a write
        // into those 12 bytes shows. A write to the wrong pixel does not show here; the tests find
        // those by comparing pixels.
        std::vector<bool> inside(memory.size());
        for (int32_t y = 0; y < fb.height; ++y)
            for (int32_t x = 0; x < fb.width; ++x)
                for (int32_t i = 0; i < fb.bitsPerPixel / 8; ++i)
                    inside[static_cast<size_t>(at(x, y) + i - memory.data())] = true;
        size_t stray = 0;
        for (size_t i = 0; i < memory.size(); ++i)
            if (!inside[i] && memory[i] != kUntouched) ++stray;
        return stray;
    }
};

// A stage whose every pixel is a different raw value.
std::unique_ptr<Image> numberedStage(int32_t w, int32_t h, int32_t format) {
    auto stage = graphics::createImage(w, h, format, 0, 0);
    // In 16 bits, two pixels could share a value only if their x differed by a multiple of 251 or
    // the sum passed 0xFFFF. The stages made here stay far below both: the largest value is 31 *
    // 251 + 23 * 7 = 7942.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            graphics::setPixelRaw(*stage, x, y,
                                  format == 32 ? 0xFF000000u | static_cast<uint32_t>(y * 1000 + x)
                                               : static_cast<uint32_t>((y * 251 + x * 7) & 0xFFFF));
    return stage;
}

// The stage pixel screen pixel (x, y) shows on a W x H screen.
void stagePixelShown(int32_t orientation, int32_t w, int32_t h, int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
    // w and h are the screen's size, not the stage's. On a 24 x 32 screen, pixel (0, 0) shows
    // stage pixel (0, 23) at -90 and (31, 0) at 90. The result can lie outside a stage that does
    // not cover the screen, so such callers must check it before reading.
    if (orientation == -90) {
        sx = y;
        sy = w - 1 - x;
    } else if (orientation == 90) {
        sx = h - 1 - y;
        sy = x;
    } else {
        sx = x;
        sy = y;
    }
}

// Pitches are in bytes and may be negative; layout only labels the case in failure messages.
struct CopyCase {
    int32_t orientation;
    int32_t bytes; // per pixel: 2 (5-6-5) or 4
    int32_t xPitch, yPitch;
    const char* layout;
};

} // namespace

TEST(StagePresenter, CopiesEachOrientationAndDepthPixelByPixelForAnyPitches) {
    constexpr int32_t W = 24;
    constexpr int32_t H = 32;
    // At orientation 90 the stage x is H - 1 - y, so a y pitch of minus one pixel lays a stage row
    // out at rising addresses, where it can be copied as a block. At -90 the stage x is y, so the
    // same descending columns run against the stage row, and the last case, with y pitch 4, runs
    // along it.
    const CopyCase cases[] = {
        {0, 2, 2, 2 * W, "rows, packed"},
        {0, 2, 2, 2 * W + 12, "rows, padded"},
        {0, 2, -2 * H, 2, "turned display (x pitch -rows)"},
        {0, 4, 4, 4 * W + 4, "rows, padded"},
        {0, 4, -4, -4 * W, "mirrored both ways"},
        {90, 2, 2, 2 * W, "rows"},
        {90, 2, 2 * H, -2, "columns (y pitch -2: block copies)"},
        {90, 4, 4 * H, -4, "columns (y pitch -4: block copies)"},
        {90, 4, 4, 4 * W + 8, "rows, padded"},
        {-90, 2, 2, 2 * W, "rows"},
        {-90, 2, 2 * H, -2, "columns"},
        {-90, 4, 4, 4 * W, "rows"},
        {-90, 4, -4 * H, 4, "columns, mirrored"},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", " << c.bytes * 8 << " bits, "
                                        << c.layout);
        const int32_t format = c.bytes == 2 ? graphics::kFormat565 : graphics::kFormat32;
        const bool turned = c.orientation != 0;
        // A turned stage swaps its sides: 32 x 24 stage pixels fill the 24 x 32 screen.
        const auto stage = numberedStage(turned ? H : W, turned ? W : H, format);
        TestFrameBuffer screen(W, H, c.bytes, c.xPitch, c.yPitch, format);
        // Right and bottom are exclusive, so this is 16 x 24 pixels. It keeps clear of all four
        // screen edges, leaving undrawn pixels on each side to show a copy that runs too far.
        // Lying wholly on the screen, it must also come back unchanged.
        const PixelRect rect{3, 5, 19, 29};
        EXPECT_EQ(graphics::presentStage(*stage, c.orientation, screen.fb, rect), rect);
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                const bool inRect = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                if (!inRect) {
                    ASSERT_TRUE(screen.untouched(x, y)) << "outside the rectangle at " << x << "," << y;
                    continue;
                }
                int32_t sx = 0;
                int32_t sy = 0;
                stagePixelShown(c.orientation, W, H, x, y, sx, sy);
                ASSERT_EQ(screen.pixel(x, y), graphics::getPixelRaw(*stage, sx, sy)) << "at " << x << "," << y;
            }
        }
        EXPECT_EQ(screen.strayWrites(), 0u);
    }
}

TEST(StagePresenter, ClipsToTheScreenAndDrawsNothingForEmptyOrUnusableInput) {
    constexpr int32_t W = 16;
    constexpr int32_t H = 20;
    const auto stage = numberedStage(W, H, graphics::kFormat565);
    {
        TestFrameBuffer screen(W, H, 2, 2, 2 * W, graphics::kFormat565);
        // The rectangle sticks out on all four sides and must come back cut to the screen, 0, 0,
        // 16, 20. The last pixel is then compared to show that drawing reaches the far corner.
        EXPECT_EQ(graphics::presentStage(*stage, 0, screen.fb, {-5, -5, 100, 100}), (PixelRect{0, 0, W, H}));
        EXPECT_EQ(screen.pixel(W - 1, H - 1), graphics::getPixelRaw(*stage, W - 1, H - 1));
        EXPECT_EQ(screen.strayWrites(), 0u);
    }
    struct Refused {
        const char* why;
        PixelRect rect;
        int32_t orientation;
        int32_t bitsPerPixel;
        bool nullPixels;
    };
    // Each case spoils one thing and leaves the rest usable, so a refusal can be put down to the
    // reason in its label.
    const Refused refused[] = {
        {"left = right", {4, 0, 4, 10}, 0, 16, false},          {"top = bottom", {0, 6, 10, 6}, 0, 16, false},
        {"outside the screen", {W, 0, W + 5, 5}, 0, 16, false}, {"no frame buffer", {0, 0, 5, 5}, 0, 16, true},
        {"an 8-bit display", {0, 0, 5, 5}, 0, 8, false},        {"orientation 45", {0, 0, 5, 5}, 45, 16, false},
    };
    for (const Refused& r : refused) {
        TestFrameBuffer screen(W, H, 2, 2, 2 * W, graphics::kFormat565);
        // Only this copy of the description is altered. It still points at the same memory, except
        // in the null case, and screen keeps what is needed to inspect the block.
        FrameBuffer fb = screen.fb;
        fb.bitsPerPixel = r.bitsPerPixel;
        if (r.nullPixels) fb.pixels = nullptr;
        EXPECT_TRUE(graphics::presentStage(*stage, r.orientation, fb, r.rect).empty()) << r.why;
        // Returning an empty rectangle is not enough: the whole block, margins included, must
        // still hold the marker.
        EXPECT_EQ(std::count(screen.memory.begin(), screen.memory.end(), kUntouched),
                  static_cast<ptrdiff_t>(screen.memory.size()))
            << r.why;
    }
}

TEST(StagePresenter, AStageSmallerThanTheScreenIsNeverReadOutside) {
    // A stage that does not cover the screen in its orientation: only the
    // screen pixels that show one of its pixels are written.
    constexpr int32_t W = 16;
    constexpr int32_t H = 20;
    // Where the 10 x 8 stage lands on the 16 x 20 screen depends on the orientation: columns 0 to
    // 9 and rows 0 to 7 at 0, columns 0 to 7 and rows 10 to 19 at 90, and columns 8 to 15 and rows
    // 0 to 9 at -90.
    for (const int32_t orientation : {0, 90, -90}) {
        const auto stage = numberedStage(10, 8, graphics::kFormat565);
        TestFrameBuffer screen(W, H, 2, 2, 2 * W, graphics::kFormat565);
        const PixelRect drawn = graphics::presentStage(*stage, orientation, screen.fb, {0, 0, W, H});
        ASSERT_FALSE(drawn.empty()) << orientation;
        for (int32_t y = 0; y < H; ++y) {
            for (int32_t x = 0; x < W; ++x) {
                int32_t sx = 0;
                int32_t sy = 0;
                stagePixelShown(orientation, W, H, x, y, sx, sy);
                const bool shown = sx >= 0 && sx < 10 && sy >= 0 && sy < 8;
                // Comparing the two flags fails both for a pixel drawn without a stage pixel
                // behind it and for one that was left out.
                EXPECT_EQ(!screen.untouched(x, y), shown) << orientation << " at " << x << "," << y;
            }
        }
    }
}

TEST(StagePresenter, WidensEverySixteenBitPixelOntoA32BitDisplay) {
    // All 65536 values of each 16-bit layout, one stage row of 256 per high byte.
    for (const int32_t format : {graphics::kFormat565, graphics::kFormat555}) {
        auto stage = graphics::createImage(256, 256, format, 0, 0);
        // The row is the high byte and the column the low byte, so row 0x12, column 0x34 holds
        // 0x1234 and the expected value below can be rebuilt from the position alone.
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x)
                graphics::setPixelRaw(*stage, x, y, static_cast<uint32_t>(y << 8 | x));
        TestFrameBuffer screen(256, 256, 4, 4, 4 * 256, graphics::kFormat32);
        // An odd left edge and width leave a tail after the groups of four.
        const PixelRect rect{1, 0, 255, 256};
        // The width of 254 makes 63 groups of four and a tail of two. Columns 0 and 255 stay
        // outside the rectangle and show a group that writes past either edge.
        EXPECT_EQ(graphics::presentStage(*stage, 0, screen.fb, rect), rect);
        for (int32_t y = 0; y < 256; ++y) {
            for (int32_t x = rect.left; x < rect.right; ++x) {
                const auto raw = static_cast<uint32_t>(y << 8 | x);
                // The presenter must agree bit for bit with the single-pixel expand functions,
                // whatever way it widens a row.
                const uint32_t expected =
                    format == graphics::kFormat565 ? graphics::expand565(raw) : graphics::expand555(raw);
                ASSERT_EQ(screen.pixel(x, y), expected) << "format " << format << ", pixel " << raw;
            }
            ASSERT_TRUE(screen.untouched(0, y));
            ASSERT_TRUE(screen.untouched(255, y));
        }
    }
}

// Because the colours survive reduction, the expected pixel can be computed from the original
// colour without following the stage format. For example, 0x84 cut to five bits is 16, and
// repeating the top bits gives 16 * 8 + 4 = 132, which is 0x84 again.
TEST(StagePresenter, ConvertsWhenTheStageFormatIsNotTheDisplays) {
    // Colours that survive both reductions exactly.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x840810};
    struct Case {
        int32_t stageFormat, displayBytes, displayFormat;
    };
    const Case cases[] = {{graphics::kFormat32, 2, graphics::kFormat565},
                          {graphics::kFormat565, 4, graphics::kFormat32},
                          {graphics::kFormat555, 2, graphics::kFormat565},
                          {graphics::kFormat555, 4, graphics::kFormat32}};
    for (const Case& c : cases) {
        for (const int32_t orientation : {0, 90, -90}) {
            const bool turned = orientation != 0;
            auto stage = graphics::createImage(turned ? 8 : 6, turned ? 6 : 8, c.stageFormat, 0, 0);
            for (int32_t y = 0; y < stage->height(); ++y) {
                for (int32_t x = 0; x < stage->width(); ++x) {
                    const uint32_t rgb = colours[static_cast<size_t>(x + y) % std::size(colours)];
                    // The 32-bit stage carries 0x12 in its top byte, which must have no effect on
                    // the 16-bit pixel made from it.
                    const uint32_t raw = c.stageFormat == graphics::kFormat32    ? 0x12000000u | rgb
                                         : c.stageFormat == graphics::kFormat565 ? graphics::reduce565(rgb)
                                                                                 : graphics::reduce555(rgb);
                    graphics::setPixelRaw(*stage, x, y, raw);
                }
            }
            TestFrameBuffer screen(6, 8, c.displayBytes, c.displayBytes, 6 * c.displayBytes, c.displayFormat);
            graphics::presentStage(*stage, orientation, screen.fb, {0, 0, 6, 8});
            for (int32_t y = 0; y < 8; ++y) {
                for (int32_t x = 0; x < 6; ++x) {
                    int32_t sx = 0;
                    int32_t sy = 0;
                    stagePixelShown(orientation, 6, 8, x, y, sx, sy);
                    const uint32_t rgb = colours[static_cast<size_t>(sx + sy) % std::size(colours)];
                    // A 32-bit display must receive 0xFF in the top byte, although the 16-bit
                    // stage pixels have no such byte to copy.
                    const uint32_t expected =
                        c.displayFormat == graphics::kFormat32 ? 0xFF000000u | rgb : graphics::reduce565(rgb);
                    ASSERT_EQ(screen.pixel(x, y), expected) << "stage format " << c.stageFormat << ", orientation "
                                                            << orientation << " at " << x << "," << y;
                }
            }
        }
    }
}
