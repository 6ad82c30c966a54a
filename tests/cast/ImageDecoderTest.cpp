// JPEG, PNG and GIF pictures through the decoder, and image files by name.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CastTestSupport.h"
#include "cast/ImageDecoder.h"
#include "cast/ImageLoading.h"

namespace kestrel::cast {
namespace {

using namespace testing;
using graphics::colourAt;

// Flat 8 x 8 blocks, so that JPEG keeps their colours closely.
uint32_t blocks(int32_t x, int32_t y) {
    static const uint32_t colours[] = {0xE02020, 0x20C040, 0x3050E0, 0xF0F0F0};
    // Each block row starts two colours further on. In a 24 x 16 picture the upper blocks use
    // entries 0, 1, 2 and the lower ones 2, 3, 0.
    return colours[(x / 8 + 2 * (y / 8)) % 4];
}
// The top byte is alpha. Column 0 is fully transparent but holds red, so a decoder that dropped
// the alpha would show red where white is expected.
uint32_t withAlpha(int32_t x, int32_t) { return x == 0 ? 0x00FF0000u : 0xFF0000FFu; }
// Each row is the one above shifted by three, so neighbouring rows differ and a row put in the
// wrong place by an interlace pass can be noticed.
int32_t indexPattern(int32_t x, int32_t y) { return (x + 3 * y) % 4; }

// Compares blue, green and red one by one, with the tolerance itself still allowed. The top byte
// is left out, so colourAt's 0xFF alpha can be held against a plain 0xRRGGBB value.
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST(ImageDecoder, JpegBecomesA24BitPictureOfItsSize) {
    // Three by two blocks; the samples below are taken at x = 3, 11, 19 and y = 3, 11, away from
    // the block edges where loss shows most.
    const auto image = decodePicture(makeJpeg(24, 16, blocks));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth(), 24);
    EXPECT_EQ(image->width(), 24);
    EXPECT_EQ(image->height(), 16);
    // Lossy: block centres within a few levels.
    for (int32_t y = 3; y < 16; y += 8)
        for (int32_t x = 3; x < 24; x += 8)
            EXPECT_TRUE(near(colourAt(*image, x, y), blocks(x, y), 6))
                << x << "," << y << std::hex << " " << colourAt(*image, x, y);
}

// Flat 8 x 8 blocks of ink (0xCCMMYYKK), and the colour each gives on paper:
// every channel is what its ink and the black leave of white.
uint32_t inkBlocks(int32_t x, int32_t y) {
    static const uint32_t inks[] = {0x00FFFF00, 0xC0004000, 0x20202080, 0x00000000, 0xFFFFFFFF, 0x10C0A020};
    // A 24 x 16 picture has three blocks across and two down, which gives the indices 0 to 5, so
    // each ink appears exactly once.
    return inks[(x / 8 + 3 * (y / 8)) % 6];
}
uint32_t paperColour(uint32_t ink) {
    const int k = static_cast<int>(ink & 0xFF);
    uint32_t rgb = 0;
    // Goes through C, M and Y from the top byte down, so that they land in red, green and blue.
    // Ink 0xC0004000 has C = 192, M = 0, Y = 64 and K = 0, and gives 63, 255, 191, or 0x3FFFBF.
    for (int shift = 24; shift >= 8; shift -= 8) {
        const int left = (255 - static_cast<int>((ink >> shift) & 0xFF)) * (255 - k);
        // Adding 127 before dividing rounds to the nearest level. For ink 0x20202080 each channel
        // is 223 * 127 = 28321, which becomes 111.
        rgb = rgb << 8 | static_cast<uint32_t>((left + 127) / 255);
    }
    return rgb;
}

TEST(ImageDecoder, CmykJpegBecomesTheColoursOfItsInks) {
    struct Case {
        const char* name;
        CmykJpeg kind;
    };
    const Case cases[] = {
        {"Adobe, inverted CMYK", CmykJpeg::Adobe},
        {"Adobe, inverted YCCK", CmykJpeg::AdobeYcck},
        {"no Adobe marker, plain CMYK", CmykJpeg::Plain},
    };
    // All three files describe the same inks, so one set of expected colours serves them all; the
    // decoder has to tell from the file how the amounts are stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        const auto image = decodePicture(makeCmykJpeg(24, 16, inkBlocks, c.kind), &reason);
        ASSERT_NE(image, nullptr) << reason;
        EXPECT_EQ(image->depth(), 24);
        EXPECT_EQ(image->width(), 24);
        EXPECT_EQ(image->height(), 16);
        // Lossy, as for RGB pictures (YCCK adds a colour transform): block
        // centres within a few levels.
        for (int32_t y = 3; y < 16; y += 8)
            for (int32_t x = 3; x < 24; x += 8)
                EXPECT_TRUE(near(colourAt(*image, x, y), paperColour(inkBlocks(x, y)), 6))
                    << x << "," << y << std::hex << " " << colourAt(*image, x, y) << " expected "
                    << paperColour(inkBlocks(x, y));
    }
}

TEST(ImageDecoder, PngColoursExactlyAndTransparencyOverWhite) {
    const auto image = decodePicture(makePng(5, 3, blocks));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth(), 24);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(colourAt(*image, x, y), 0xFF000000 | blocks(x, y));
    const auto alpha = decodePicture(makePng(2, 2, withAlpha, true));
    ASSERT_NE(alpha, nullptr);
    // Transparent red must come out as pure white, with no trace of the hidden colour.
    EXPECT_EQ(colourAt(*alpha, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(colourAt(*alpha, 1, 1), 0xFF0000FFu);
}

TEST(ImageDecoder, GifColoursTransparencyAndInterlace) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Nineteen rows give every interlace pass several rows to place: 3, 2, 5 and 9. Both row
    // orders must decode to the same picture.
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        const auto image = decodePicture(makeGif(7, 19, palette, indexPattern, 2, interlaced));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->depth(), 24);
        EXPECT_EQ(image->width(), 7);
        EXPECT_EQ(image->height(), 19);
        for (int32_t y = 0; y < 19; ++y)
            for (int32_t x = 0; x < 7; ++x) {
                const int32_t index = indexPattern(x, y);
                // Index 2 is the transparent one, so its green palette entry must not show; white
                // takes its place.
                const uint32_t expected = index == 2 ? 0xFFFFFF : palette[static_cast<size_t>(index)];
                ASSERT_EQ(colourAt(*image, x, y), 0xFF000000 | expected) << x << "," << y;
            }
    }
}

// Noise in 40-row bands that repeat, so that once the code table is full
// the later bands are sent as strings from it.
int32_t noise(int32_t x, int32_t y) {
    // The arithmetic is unsigned so that overflow wraps in a defined way. The value depends only
    // on x and y, which lets the checks compute the expected index again.
    uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return static_cast<int32_t>((h >> 15) & 0xFF);
}
// Row 45 equals row 5, for example.
int32_t noiseBands(int32_t x, int32_t y) { return noise(x, y % 40); }
int32_t noise2Bits(int32_t x, int32_t y) { return noise(x, y) & 3; }
// Keeps the low bits, so 3 bits give indices 0 to 7. As a template it yields a plain function for
// each size, which is what the GIF builders take.
template <int Bits> int32_t noiseBandsOfBits(int32_t x, int32_t y) { return noiseBands(x, y) & ((1 << Bits) - 1); }
// Indexed by the number of colour bits.
int32_t (*const bandsOfBits[])(int32_t, int32_t) = {nullptr,
                                                    nullptr,
                                                    noiseBandsOfBits<2>,
                                                    noiseBandsOfBits<3>,
                                                    noiseBandsOfBits<4>,
                                                    noiseBandsOfBits<5>,
                                                    noiseBandsOfBits<6>,
                                                    noiseBandsOfBits<7>,
                                                    noiseBandsOfBits<8>};

TEST(ImageDecoder, GifWhoseCodeTableFillsWithoutAClearCode) {
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i << 16 | (255 - i) << 8 | (i * 37 & 0xFF);
    struct Case {
        const char* name;
        int32_t width, height;
        int colourBits;
        int32_t (*indexAt)(int32_t, int32_t);
        bool clearFirst;
    };
    // With 256 colours, the clear code and the end code leave 4096 - 258 = 3838 entries to fill.
    // One band is 120 * 40 = 4800 pixels, so the table fills early enough for the repeated bands
    // to use it.
    const Case cases[] = {
        {"256 colours, a clear code first", 120, 100, 8, noiseBands, true},
        {"256 colours, no clear code at all", 120, 100, 8, noiseBands, false},
        {"4 colours, a clear code first", 200, 240, 2, noise2Bits, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int codesAfterFull = 0;
        const Bytes gif =
            makeGifWithoutClear(c.width, c.height, palette, c.colourBits, c.indexAt, c.clearFirst, &codesAfterFull);
        // Checks the fixture before the decoder: with few codes after the table is full, the test
        // could pass without reaching the case it is for.
        ASSERT_GT(codesAfterFull, 1000) << "the fixture fills the table early";
        std::string reason;
        const auto image = decodePicture(gif, &reason);
        ASSERT_NE(image, nullptr) << reason;
        ASSERT_EQ(image->width(), c.width);
        ASSERT_EQ(image->height(), c.height);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(colourAt(*image, x, y), 0xFF000000 | palette[static_cast<size_t>(c.indexAt(x, y))])
                    << x << "," << y;
    }
}

// Every LZW minimum code size a GIF may carry: at 9 to 11 bits the first
// codes are already wider than the colour indices need (at 11, all 12 bits).
TEST(ImageDecoder, GifOfEveryLzwMinimumCodeSize) {
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = (i * 97 & 0xFF) << 16 | i << 8 | (255 - i);
    for (int lzwBits = 2; lzwBits <= 11; ++lzwBits) {
        SCOPED_TRACE(lzwBits);
        // A GIF palette ends at 256 colours, so code sizes 9 to 11 still use 8-bit indices. The
        // result stays within 2 to 8 and never picks a null entry of bandsOfBits.
        const int colourBits = std::min(lzwBits, 8);
        int32_t (*const indexAt)(int32_t, int32_t) = bandsOfBits[colourBits];
        const Bytes gif = makeGifWithoutClear(90, 70, palette, colourBits, indexAt, true, nullptr, lzwBits);
        // The code size follows the 13 bytes of signature and screen descriptor, the colour table
        // at 3 bytes an entry, and the 10-byte image descriptor. For 2 colour bits that is 13 + 12
        // + 10 = 35.
        ASSERT_EQ(gif[13 + 3 * (size_t{1} << colourBits) + 10], lzwBits) << "the fixture's code size";
        std::string reason;
        const auto image = decodePicture(gif, &reason);
        ASSERT_NE(image, nullptr) << reason;
        for (int32_t y = 0; y < 70; ++y)
            for (int32_t x = 0; x < 90; ++x)
                ASSERT_EQ(colourAt(*image, x, y), 0xFF000000 | palette[static_cast<size_t>(indexAt(x, y))])
                    << x << "," << y;
    }
}

// `gif` (one image after a table of 256 colours) with another LZW minimum code size.
Bytes withLzwCodeSize(Bytes gif, uint8_t bits) {
    // This is byte 791, just after the 10-byte image descriptor that starts at 781. It holds only
    // if no extension block comes before the image, which the next check confirms.
    const size_t at = 13 + 3 * 256 + 10;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_EQ(gif[at - 10], 0x2C) << "the image descriptor follows the colour table";
    gif[at] = bits;
    return gif;
}

TEST(ImageDecoder, DamagedAndOversizedPicturesAreRefused) {
    const Bytes jpeg = makeJpeg(16, 16, blocks);
    const Bytes png = makePng(16, 16, blocks);
    const Bytes gif = makeGif(16, 16, {0, 0xFFFFFF}, indexPattern);
    // A lambda without captures converts to the plain function pointer that makePng takes.
    uint32_t (*white)(int32_t, int32_t) = [](int32_t, int32_t) { return 0xFFFFFFu; };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The oversized pictures are one pixel past the limit in one direction and one pixel wide in
    // the other, so size alone is the reason to refuse them. The last 12 bytes of a PNG are its
    // end chunk, so cutting 20 also damages the chunk before it. Code size 12 would need 13-bit
    // codes at once, while GIF codes stop at 12.
    const Case cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"JPEG cut in its headers", Bytes(jpeg.begin(), jpeg.begin() + 100)},
        {"PNG cut in its data", Bytes(png.begin(), png.begin() + static_cast<long>(png.size()) - 20)},
        {"GIF cut in its data", Bytes(gif.begin(), gif.begin() + static_cast<long>(gif.size()) - 8)},
        {"PNG wider than 4096", makePng(4097, 1, white)},
        {"GIF taller than 4096", makeGif(1, 4097, {0, 0xFFFFFF}, indexPattern)},
        {"GIF of LZW code size 0", withLzwCodeSize(gif, 0)},
        {"GIF of LZW code size 12", withLzwCodeSize(gif, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(decodePicture(c.bytes, &reason), nullptr);
        // A refusal must also say why, not just return null.
        EXPECT_FALSE(reason.empty());
    }
}

TEST(ImageLoading, FilesByTheirExtension) {
    TempFolder folder;
    // A row of two 24-bit pixels takes 6 bytes and is padded to 8, so two rows need 16.
    BmpLayout bmp{2, 2, 24, 0, 40, 0, {}, {}, Bytes(16, 0x40)};
    const Bytes png = makePng(3, 2, blocks);
    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
    };
    // Upper and mixed case extensions count. The same valid PNG bytes are used for the names that
    // must fail, so the name alone decides; picture.bmp.png shows that ending in .png is not
    // enough.
    const Case cases[] = {
        {"picture.BMP", makeBmp(bmp), true}, {"picture.Jpg", makeJpeg(8, 8, blocks), true},
        {"picture.png", png, true},          {"picture.gif", makeGif(4, 4, {0, 0xFF}, indexPattern), true},
        {"picture.tga", png, false},         {"picture.bmp.png", png, false},
        {"no-extension", png, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.write(c.name, c.bytes);
        EXPECT_EQ(loadImageFile(path.string()) != nullptr, c.loads);
    }
    // A name that says BMP is read as BMP, whatever is inside.
    EXPECT_EQ(loadImageFile(folder.write("holds-png.bmp", png).string()), nullptr);
    // A file that does not exist gives null, like one that cannot be read as a picture.
    EXPECT_EQ(loadImageFile((folder.path() / "absent.png").string()), nullptr);
}

} // namespace
} // namespace kestrel::cast
