// The canvas's bytes of every 5-6-5 pixel, at every place of a row (the
// vector groups and the tail), and of 32-bit pixels.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/RgbaRows.h"

namespace kestrel::platform {
namespace {

TEST(RgbaRows, Every565PixelWidensAsItsChannelsRepeatTheirTopBits) {
    // 40503 is odd, so the multiples taken modulo 65536 hit every 16-bit value once before
    // repeating. The five extra pixels make the row length odd, which leaves a tail after groups
    // of any even size.
    std::vector<uint16_t> row(65536 + 5);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<uint16_t>(i * 40503u); // every value once, in scattered order, and five again
    std::vector<uint8_t> out(row.size() * 4);
    rgbaFrom565(row.data(), out.data(), static_cast<int32_t>(row.size()));
    for (size_t i = 0; i < row.size(); ++i) {
        const uint32_t r = row[i] >> 11, g = (row[i] >> 5) & 63, b = row[i] & 31;
        // Repeating the top bits maps the full range onto 0 to 255: red 31 gives 248 | 7 = 255,
        // and red 16 gives 128 | 4 = 132. Green has six bits and so shifts by 2 and 4. The fourth
        // byte is always 255.
        const uint8_t expected[4] = {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                                     static_cast<uint8_t>(b << 3 | b >> 2), 255};
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(out[4 * i + c], expected[c]) << "pixel " << i << " (" << row[i] << "), byte " << c;
    }
}

TEST(RgbaRows, ShortRowsAndThirtyTwoBitPixels) {
    for (int32_t count = 0; count <= 17; ++count) {
        std::vector<uint16_t> row(static_cast<size_t>(count), 0xF81F); // magenta
        // Four spare bytes filled with 7 follow the pixels; the first of them must survive. With a
        // count of 0 that is the very first byte, so nothing at all may be written.
        std::vector<uint8_t> out(static_cast<size_t>(count) * 4 + 4, 7);
        rgbaFrom565(row.data(), out.data(), count);
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ((std::vector<uint8_t>(out.begin() + 4 * i, out.begin() + 4 * i + 4)),
                      (std::vector<uint8_t>{255, 0, 255, 255}))
                << count << " pixels, pixel " << i;
        ASSERT_EQ(out[static_cast<size_t>(count) * 4], 7) << "written past " << count << " pixels";
    }
    // The top byte differs, 0x00 and 0xFF, yet both pixels must come out with 255 as their fourth
    // byte: it is not copied from the source.
    const uint32_t wide[2] = {0x00123456, 0xFFABCDEF};
    uint8_t out[8];
    rgbaFrom32(wide, out, 2);
    EXPECT_EQ((std::vector<uint8_t>(out, out + 8)), (std::vector<uint8_t>{0x12, 0x34, 0x56, 255, 0xAB, 0xCD, 0xEF, 255}));
}

} // namespace
} // namespace kestrel::platform
