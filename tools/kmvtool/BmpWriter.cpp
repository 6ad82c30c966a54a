/*
 * Builds complete BMP files in memory, one function for each pixel format. Each one writes the
 * headers, then the masks or palette if the format has them, then the rows from bottom to top. The
 * byte count given to writeHeaders must equal what is written between headers and pixels, because
 * the pixel offset and file size are worked out from it.
 */
#include "tools/kmvtool/BmpWriter.h"

#include "tools/kmvtool/ByteWriter.h"

namespace kestrel::kmvtool {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::int32_t kPixelsPerMetre = 2835; // 72 dpi

// Bytes in a row, rounded up to a multiple of 4: 5 pixels of 8 bits give (40 + 31) / 32 = 2 units,
// so 8 bytes.
std::uint32_t strideOf(int width, int bits) {
    return ((static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(bits) + 31u) / 32u) * 4u;
}

// Writes both headers; extraBytes is the palette or the masks between them and the pixels.
void writeHeaders(ByteWriter& out, int width, int height, int bits, std::uint32_t compression, std::uint32_t extraBytes,
                  std::uint32_t coloursUsed) {
    const std::uint32_t imageBytes = strideOf(width, bits) * static_cast<std::uint32_t>(height);
    // With the 12 bytes of masks the pixels start at 14 + 40 + 12 = 66; with a full palette they
    // start at 54 + 1024 = 1078.
    const std::uint32_t offBits = kFileHeaderSize + kInfoHeaderSize + extraBytes;
    out.tag("BM");
    out.u32(offBits + imageBytes);
    out.u32(0);
    out.u32(offBits);
    out.u32(kInfoHeaderSize);
    out.i32(width);
    // The positive height declares bottom-up rows, so the writers below must run y downwards.
    out.i32(height);
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(bits));
    out.u32(compression);
    out.u32(imageBytes);
    out.i32(kPixelsPerMetre);
    out.i32(kPixelsPerMetre);
    out.u32(coloursUsed);
    out.u32(0);
}

void writePalette(ByteWriter& out, const Palette& palette) {
    for (std::uint32_t rgb : palette) {
        // Entries are stored blue first, with a zero fourth byte.
        out.u8(static_cast<std::uint8_t>(rgb));
        out.u8(static_cast<std::uint8_t>(rgb >> 8));
        out.u8(static_cast<std::uint8_t>(rgb >> 16));
        out.u8(0);
    }
}

} // namespace

// Adding 127 before the division rounds to nearest: red 128 gives (3968 + 127) / 255 = 16, where
// plain division would give 15.
std::uint16_t to565(std::uint32_t rgb) {
    const std::uint32_t r = (redOf(rgb) * 31u + 127u) / 255u;
    const std::uint32_t g = (greenOf(rgb) * 63u + 127u) / 255u;
    const std::uint32_t b = (blueOf(rgb) * 31u + 127u) / 255u;
    return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
}

std::vector<std::uint8_t> writeBmp565(const Raster& picture) {
    ByteWriter out;
    writeHeaders(out, picture.width, picture.height, 16, kBiBitfields, 12, 0);
    out.u32(0xF800);
    out.u32(0x07E0);
    out.u32(0x001F);
    // Padding is 2 bytes for odd widths and 0 for even ones.
    const std::uint32_t pad = strideOf(picture.width, 16) - static_cast<std::uint32_t>(picture.width) * 2u;
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x)
            out.u16(to565(picture.at(x, y)));
        out.zeros(pad);
    }
    return out.take();
}

// indexes must hold at least width * height values; the size is not checked here.
std::vector<std::uint8_t> writeBmp8(int width, int height, const std::vector<std::uint8_t>& indexes,
                                    const Palette& palette) {
    ByteWriter out;
    writeHeaders(out, width, height, 8, kBiRgb, 256 * 4, 256);
    writePalette(out, palette);
    const std::uint32_t pad = strideOf(width, 8) - static_cast<std::uint32_t>(width);
    for (int y = height - 1; y >= 0; --y) {
        const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            out.u8(indexes[row + static_cast<std::size_t>(x)]);
        out.zeros(pad);
    }
    return out.take();
}

// This ramp is the palette isGreyRamp looks for, so inspectBlock reports the result as Grey8 and
// not Bmp8.
std::vector<std::uint8_t> writeBmpGrey8(int width, int height, const std::vector<std::uint8_t>& greys) {
    Palette ramp{};
    for (std::uint32_t i = 0; i < 256; ++i)
        ramp[i] = (i << 16) | (i << 8) | i;
    return writeBmp8(width, height, greys, ramp);
}

std::vector<std::uint8_t> writeBmp32(const Raster& picture) {
    ByteWriter out;
    writeHeaders(out, picture.width, picture.height, 32, kBiRgb, 0, 0);
    for (int y = picture.height - 1; y >= 0; --y)
        for (int x = 0; x < picture.width; ++x)
            out.u32(picture.at(x, y));
    return out.take();
}

std::vector<std::uint8_t> writeClearMask1(int width, int height) {
    ByteWriter out;
    writeHeaders(out, width, height, 1, kBiRgb, 2 * 4, 2);
    // Clear bits select entry 0, black, which is what inspectBlock accepts as a clear mask.
    out.u32(0x000000);
    out.u32(0xFFFFFF);
    // All rows are zero, padding included, so they are written in one go: 10 x 3 pixels take 4 * 3
    // = 12 bytes.
    out.zeros(strideOf(width, 1) * static_cast<std::uint32_t>(height));
    return out.take();
}

} // namespace kestrel::kmvtool
