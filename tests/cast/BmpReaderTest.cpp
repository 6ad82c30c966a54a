// The BMP reader: formats, palettes, masks, and files that lie about themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "CastTestSupport.h"
#include "cast/BmpReader.h"
#include "cast/PictureOps.h"
#include "graphics/PixelFormat.h"

namespace kestrel::cast {
namespace {

using namespace testing;
using graphics::colourAt;

// Rows bottom-up as BMP stores them, each value written in `bits` bits
// (little-endian words for 16 and 32, blue-green-red for 24).
Bytes rows(int32_t width, int32_t height, int32_t bits, uint32_t (*valueAt)(int32_t, int32_t)) {
    // Rows are padded to a multiple of four bytes, so a 5-pixel row at 1 bit still takes 4 bytes.
    const int32_t stride = bmpStride(width, bits);
    // The buffer must start as zeros: the 1-bit and 4-bit cases OR pixels into shared bytes, and
    // the padding is never written.
    Bytes out(static_cast<size_t>(stride * height));
    for (int32_t y = 0; y < height; ++y) {
        // Picture row 0 goes last. With height 3 it starts at 2 * stride, and row 2 starts at 0.
        uint8_t* row = &out[static_cast<size_t>((height - 1 - y) * stride)];
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = valueAt(x, y);
            switch (bits) {
            case 1:
                // The leftmost pixel takes the highest bit: x = 5 shifts by 2 within byte 0, and x
                // = 8 starts byte 1 at shift 7.
                row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
                break;
            case 4:
                // Even columns fill the high half of the byte and odd columns the low half.
                row[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 == 0 ? 4 : 0));
                break;
            case 8:
                row[x] = static_cast<uint8_t>(v);
                break;
            case 16:
                row[2 * x] = static_cast<uint8_t>(v), row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            case 24:
                // Values are 0xRRGGBB, so writing the low byte first gives the blue, green, red
                // order.
                row[3 * x] = static_cast<uint8_t>(v), row[3 * x + 1] = static_cast<uint8_t>(v >> 8),
                        row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
                break;
            case 32:
                for (int i = 0; i < 4; ++i)
                    row[4 * x + i] = static_cast<uint8_t>(v >> (8 * i));
                break;
            }
        }
    }
    return out;
}

uint32_t checker(int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 2); }
uint32_t ramp16(int32_t x, int32_t y) { return static_cast<uint32_t>(x * 7 + y * 3) % 16; }
uint32_t ramp256(int32_t x, int32_t y) { return static_cast<uint32_t>(x * 31 + y * 17) % 256; }
// Column 0 is full red and the rest full green in 5-6-5. Read as 5-5-5, 0x07E0 would give green 31
// plus red 1, so a wrong choice of masks shows in the colour.
uint32_t red565(int32_t x, int32_t) { return x == 0 ? 0xF800u : 0x07E0u; }
uint32_t red555(int32_t x, int32_t) { return x == 0 ? 0x7C00u : 0x03E0u; }
// The three channels differ and y moves the lowest byte, so swapped channels, columns or rows
// change the result: rgb(2, 1) is 0x306091.
uint32_t rgb(int32_t x, int32_t y) { return 0x102030u * static_cast<uint32_t>(x + 1) + static_cast<uint32_t>(y); }
uint32_t argb(int32_t x, int32_t y) { return 0x80000000u | rgb(x, y); }

// Entry i has red, green and blue all equal to i, so the colour seen is the index that was read.
std::vector<uint32_t> greys(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i)
        p.push_back(static_cast<uint32_t>(i * 0x010101));
    return p;
}

// Builds a file from each layout, reads it back, and compares the format, size, palette count and
// one sample pixel with values worked out from the same generator functions.
TEST(BmpReader, ReadsEveryFormatWithItsPaletteAndMasks) {
    struct Case {
        const char* name;
        BmpLayout layout;
        int32_t format;
        // Zero means the palette count is not checked, as for the formats without a colour table.
        uint32_t paletteCount;
        // One pixel to look at and the colour it must show.
        int32_t x, y;
        // Written as alpha, red, green, blue. Below 32 bits the expected alpha is 0xFF.
        uint32_t colour;
    };
    const std::vector<uint32_t> twoColours = {0x000000, 0xFF8000};
    std::vector<uint32_t> sixteen;
    // Red and blue are both 16 * i and green stays 0. Pixel (3, 2) of the 4-bit case has index (21
    // + 6) % 16 = 11, hence 0xB000B0.
    for (uint32_t i = 0; i < 16; ++i)
        sixteen.push_back(i * 0x100010u);
    // The layout lists width, height, bit count, compression, header size, colours used, palette,
    // masks and pixels. Masks stay empty here because the loop below fills them in.
    const std::vector<Case> cases = {
        {"1 bit", {5, 3, 1, 0, 40, 0, twoColours, {}, rows(5, 3, 1, checker)}, 1, 2, 1, 0, 0xFFFF8000},
        {"4 bits",
         {7, 4, 4, 0, 40, 16, sixteen, {}, rows(7, 4, 4, ramp16)},
         4,
         16,
         3,
         2,
         0xFF000000 | sixteen[ramp16(3, 2)]},
        {"8 bits, colours-used 0 reads 256",
         {6, 5, 8, 0, 40, 0, greys(256), {}, rows(6, 5, 8, ramp256)},
         8,
         256,
         5,
         4,
         0xFF000000 | ramp256(5, 4) * 0x010101u},
        {"8 bits, colours-used 300 reads 256",
         {6, 5, 8, 0, 40, 300, greys(256), {}, rows(6, 5, 8, ramp256)},
         8,
         256,
         2,
         1,
         0xFF000000 | ramp256(2, 1) * 0x010101u},
        {"8 bits, 3 colours used",
         {2, 2, 8, 0, 40, 3, {0x0000FF, 0x00FF00, 0xFF0000}, {}, rows(2, 2, 8, checker)},
         8,
         3,
         1,
         0,
         0xFF00FF00},
        {"8 bits, larger header: table after it",
         {6, 5, 8, 0, 108, 256, greys(256), {}, rows(6, 5, 8, ramp256)},
         8,
         256,
         4,
         0,
         0xFF000000 | ramp256(4, 0) * 0x010101u},
        {"16 bits without masks", {2, 2, 16, 0, 40, 0, {}, {}, rows(2, 2, 16, red555)}, 16, 0, 0, 1, 0xFFFF0000},
        {"16 bits, 5-6-5 masks", {2, 2, 16, 3, 40, 0, {}, {}, rows(2, 2, 16, red565)}, -16, 0, 1, 1, 0xFF00FF00},
        {"16 bits, 5-5-5 masks", {2, 2, 16, 3, 40, 0, {}, {}, rows(2, 2, 16, red555)}, 16, 0, 0, 0, 0xFFFF0000},
        {"16 bits, 5-6-5 masks in a larger header",
         {3, 2, 16, 3, 124, 0, {}, {}, rows(3, 2, 16, red565)},
         -16,
         0,
         0,
         0,
         0xFFFF0000},
        {"24 bits", {3, 2, 24, 0, 40, 0, {}, {}, rows(3, 2, 24, rgb)}, 24, 0, 2, 1, 0xFF000000 | rgb(2, 1)},
        {"32 bits keep the top byte", {3, 2, 32, 0, 40, 0, {}, {}, rows(3, 2, 32, argb)}, 32, 0, 1, 1, argb(1, 1)},
    };
    // Taken by value because the masks are written into the case.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // Compression 3 means the file carries channel masks. The expected format picks them: -16
        // stands for 5-6-5, while 16 covers 5-5-5 and files without masks.
        if (c.layout.compression == 3)
            c.layout.masks = c.format == -16 ? std::vector<uint32_t>{0xF800, 0x07E0, 0x001F}
                                             : std::vector<uint32_t>{0x7C00, 0x03E0, 0x001F};
        std::string reason;
        const auto image = readBmp(makeBmp(c.layout), &reason);
        // An ASSERT, since the checks after it dereference the image.
        ASSERT_NE(image, nullptr) << reason;
        EXPECT_EQ(image->format(), c.format);
        EXPECT_EQ(image->width(), c.layout.width);
        EXPECT_EQ(image->height(), c.layout.height);
        // Holds for the 32-bit case too, although its pixels carry 0x80 in the top byte.
        EXPECT_FALSE(image->useAlpha());
        if (c.paletteCount != 0) {
            EXPECT_EQ(image->palette().count(), c.paletteCount);
        }
        EXPECT_EQ(colourAt(*image, c.x, c.y), c.colour);
    }
}

// Nine pixels at 24 bits take 27 bytes, padded to 28, so the comparison covers the padding and the
// bottom-up order as well as the colours.
TEST(BmpReader, RowsAreCopiedAsStored) {
    const BmpLayout layout{9, 4, 24, 0, 40, 0, {}, {}, rows(9, 4, 24, rgb)};
    const auto image = readBmp(makeBmp(layout));
    ASSERT_NE(image, nullptr);
    // Must hold before the memcmp, which reads layout.pixels.size() bytes, 4 * 28 = 112, from the
    // image.
    ASSERT_EQ(image->stride(), bmpStride(9, 24));
    EXPECT_EQ(0, std::memcmp(image->pixels(), layout.pixels.data(), layout.pixels.size()));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(colourAt(*image, x, y), 0xFF000000 | rgb(x, y));
}

// Starts from one valid file and changes a single field per case, so a refusal can be put down to
// that field.
TEST(BmpReader, RefusesWhatItCannotReadSafely) {
    // The pixels start at 14 + 40 + 4 * 4 = 70 and end with the file at 86. With no slack, a fifth
    // colour would reach byte 74, and a fifth row would need 20 bytes where 16 exist.
    const BmpLayout good{4, 4, 8, 0, 40, 4, greys(4), {}, rows(4, 4, 8, checker)};
    const Bytes valid = makeBmp(good);
    ASSERT_NE(readBmp(valid), nullptr);
    // Returns a copy of the valid file with `width` bytes at offset `at` replaced, low byte first.
    // The bit count and the signature are 2 bytes wide, the other patched fields 4.
    auto patched = [&](size_t at, uint32_t value, int width = 4) {
        Bytes b = valid;
        for (int i = 0; i < width; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"wrong signature", patched(0, 'B' | 'A' << 8, 2), "no BMP signature"},
        {"RLE compression", patched(30, 1), "compressed BMP"},
        {"top-down rows", patched(22, static_cast<uint32_t>(-4)), "negative width or height"},
        {"negative width", patched(18, static_cast<uint32_t>(-4)), "negative width or height"},
        {"bit count 3", patched(28, 3, 2), "unsupported bits per pixel"},
        {"bit count 30000", patched(28, 30000, 2), "unsupported bits per pixel"},
        {"core header of 12 bytes", patched(14, 12), "info header smaller than 40 bytes"},
        {"header size past the end", patched(14, 0x7FFFFFF0), "info header past the end"},
        {"cut inside the info header", Bytes(valid.begin(), valid.begin() + 30), "info header past the end"},
        {"colour table into the pixels", patched(46, 5), "colour table runs into the pixel data"},
        {"pixel data past the end", patched(10, static_cast<uint32_t>(valid.size()) + 10), "pixel data past the end"},
        {"rows past the end", patched(22, 5), "pixel rows past the end"},
        {"huge width and height", patched(22, 0x7FFFFFFF, 4), "pixel rows past the end"},
        {"width times height past 64 bits", patched(18, 0x7FFFFFFF), "pixel rows past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(readBmp(c.bytes, &reason), nullptr);
        // The text is compared exactly, so rewording a message in the reader means changing it
        // here too.
        EXPECT_EQ(reason, c.reason);
    }
    // Width and height are both 0x7FFFFFFF here, the height written as FF FF FF 7F. Their product
    // is near 2^62, far beyond 32-bit arithmetic.
    Bytes hugeBoth = patched(18, 0x7FFFFFFF);
    for (int i = 0; i < 4; ++i)
        hugeBoth[22 + static_cast<size_t>(i)] = i == 3 ? 0x7F : 0xFF;
    EXPECT_EQ(readBmp(hugeBoth), nullptr);
    // Every cut of a valid file is refused, never read past its end.
    for (size_t length = 0; length < valid.size(); ++length)
        EXPECT_EQ(readBmp(std::span(valid.data(), length)), nullptr) << length;
}

// A width of 0 gives a stride of 0, so two billion rows need no pixel bytes and the file is
// accepted, with its height kept.
TEST(BmpReader, PicturesOfNoWidthHoldNoPixels) {
    const auto image = readBmp(makeBmp({0, 2000000000, 1, 0, 40, 2, {0, 0xFFFFFF}, {}, {}}));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->hasPixels());
    EXPECT_EQ(image->height(), 2000000000);
    // Nothing walks the rows of a picture that has none.
    const auto wide = widenMask(*image);
    ASSERT_NE(wide, nullptr);
    EXPECT_FALSE(wide->hasPixels());
}

} // namespace
} // namespace kestrel::cast
