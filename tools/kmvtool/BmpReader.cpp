/*
 * Parses BMP headers into a BmpInfo and turns the pixel rows into ARGB or raw 16-bit words.
 * readBmpInfo does all the bounds checking, including the full extent of the pixels, and both
 * decoders call it first; that is why they can index rows without further tests. Rows are stored
 * bottom-up and come out top row first.
 */
#include "tools/kmvtool/BmpReader.h"

#include "tools/kmvtool/ByteReader.h"

#include <string>

namespace kestrel::kmvtool {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
// At this limit and 32 bits a row takes 65536 bytes and the picture 1 GiB, so the stride
// arithmetic stays within 32 bits.
constexpr int kMaxSide = 16384;

Error fail(const std::string& what) { return Error{"BMP: " + what}; }

// The top bits are repeated below the value so that full scale reaches 255: for 5 bits, 31 gives
// 248 | 7 = 255 and 16 gives 128 | 4 = 132. It needs 4 to 8 bits, or a shift count would be
// negative.
std::uint32_t expand(std::uint32_t value, int bits) {
    // Bit replication from n bits to 8.
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

} // namespace

Result<BmpInfo> readBmpInfo(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    BmpInfo info;
    if (!in.matches(0, "BM")) return fail("no \"BM\" signature");
    std::uint32_t headerSize = 0;
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 0, bits = 0;
    std::uint32_t coloursUsed = 0;
    if (!in.u32(2, info.fileSize) || !in.u32(10, info.pixelOffset) || !in.u32(14, headerSize) || !in.i32(18, width) ||
        !in.i32(22, height) || !in.u16(26, planes) || !in.u16(28, bits) || !in.u32(30, info.compression) ||
        !in.u32(46, coloursUsed))
        return fail("headers cut short (" + std::to_string(bytes.size()) + " bytes)");
    if (headerSize < 40) return fail("info header of " + std::to_string(headerSize) + " bytes, expected 40");
    // A negative height marks a top-down BMP. Refusing it here lets the decoders assume bottom-up
    // rows.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return fail("size " + std::to_string(width) + " x " + std::to_string(height) + " out of range");
    if (bits != 1 && bits != 8 && bits != 16 && bits != 32)
        return fail(std::to_string(bits) + " bits per pixel, expected 1, 8, 16 or 32");
    if (info.compression != 0 && info.compression != 3)
        return fail("compression " + std::to_string(info.compression) + ", expected 0 or 3");
    info.width = width;
    info.height = height;
    info.bitCount = bits;
    // Rows are rounded up to whole 32-bit units: 3 pixels of 16 bits are 48 bits, (48 + 31) / 32 =
    // 2 units, so 8 bytes with 2 of padding.
    info.strideBytes = ((static_cast<std::uint32_t>(width) * bits + 31u) / 32u) * 4u;

    std::size_t tableAt = kFileHeaderSize + 40;
    if (bits <= 8) {
        // A count of 0 stands for the full table, 2 or 256 entries. Larger counts are capped at
        // 256 before the bounds check.
        std::uint32_t count = coloursUsed == 0 ? (1u << bits) : coloursUsed;
        if (count > 256) count = 256;
        if (!in.has(tableAt, std::size_t{count} * 4)) return fail("colour table cut short");
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t entry = 0;
            // The result can be ignored because has() above covered the whole table. The mask
            // below drops the unused fourth byte of the entry.
            in.u32(tableAt + i * 4, entry);
            info.palette.push_back(entry & 0xFFFFFFu);
        }
    } else if (bits == 16 && info.compression == 3) {
        // Without compression 3 the masks stay zero, which makes decodeBmp read the words as
        // 5-5-5.
        for (std::size_t i = 0; i < 3; ++i)
            if (!in.u32(tableAt + i * 4, info.masks[i])) return fail("colour masks cut short");
    }
    const std::size_t pixelBytes = std::size_t{info.strideBytes} * static_cast<std::size_t>(height);
    // Offset and length are checked together, so an offset inside the file with too few bytes
    // after it also fails.
    if (!in.has(info.pixelOffset, pixelBytes))
        return fail("pixels at " + std::to_string(info.pixelOffset) + " need " + std::to_string(pixelBytes) +
                    " bytes, the file has " + std::to_string(bytes.size()));
    return info;
}

Result<Raster> decodeBmp(std::span<const std::uint8_t> bytes) {
    auto parsed = readBmpInfo(bytes);
    if (!parsed) return Error{parsed.error()};
    const BmpInfo& info = *parsed;
    const bool is565 = info.bitCount == 16 && info.compression == 3 && info.masks[0] == 0xF800 &&
                       info.masks[1] == 0x07E0 && info.masks[2] == 0x001F;
    Raster out(info.width, info.height);
    for (int y = 0; y < info.height; ++y) {
        // Row y from the top is stored row height - 1 - y: in a picture 3 high, y = 0 reads stored
        // row 2.
        const std::uint8_t* row = bytes.data() + info.pixelOffset +
                                  std::size_t{info.strideBytes} * static_cast<std::size_t>(info.height - 1 - y);
        for (int x = 0; x < info.width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            std::uint32_t argb = 0;
            switch (info.bitCount) {
            case 1:
            case 8: {
                // The leftmost of eight pixels is the highest bit: x = 10 lies in byte 1, bit 7 -
                // 2 = 5.
                const std::uint32_t index = info.bitCount == 8 ? row[ux] : (row[ux / 8] >> (7 - ux % 8)) & 1u;
                // A table may hold fewer entries than the indexes can name; an index past its end
                // becomes opaque black.
                argb = 0xFF000000u | (index < info.palette.size() ? info.palette[index] : 0u);
                break;
            }
            case 16: {
                const std::uint32_t w = static_cast<std::uint32_t>(row[ux * 2] | (row[ux * 2 + 1] << 8));
                // The word 0xF800 has red 31 and no green or blue, which gives 0xFFFF0000. In the
                // 5-5-5 branch the top bit is unused.
                if (is565)
                    argb = makeArgb(255, expand(w >> 11, 5), expand((w >> 5) & 63u, 6), expand(w & 31u, 5));
                else
                    argb = makeArgb(255, expand((w >> 10) & 31u, 5), expand((w >> 5) & 31u, 5), expand(w & 31u, 5));
                break;
            }
            default:
                // The bytes lie as blue, green, red, alpha, so a little-endian read is already
                // ARGB.
                argb = static_cast<std::uint32_t>(row[ux * 4]) | (static_cast<std::uint32_t>(row[ux * 4 + 1]) << 8) |
                       (static_cast<std::uint32_t>(row[ux * 4 + 2]) << 16) |
                       (static_cast<std::uint32_t>(row[ux * 4 + 3]) << 24);
                break;
            }
            out.at(x, y) = argb;
        }
    }
    return out;
}

Result<std::vector<std::uint16_t>> read565Words(std::span<const std::uint8_t> bytes) {
    auto parsed = readBmpInfo(bytes);
    if (!parsed) return Error{parsed.error()};
    const BmpInfo& info = *parsed;
    if (info.bitCount != 16) return fail("expected 16 bits per pixel, found " + std::to_string(info.bitCount));
    std::vector<std::uint16_t> words;
    words.reserve(static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height));
    for (int y = 0; y < info.height; ++y) {
        const std::uint8_t* row = bytes.data() + info.pixelOffset +
                                  std::size_t{info.strideBytes} * static_cast<std::size_t>(info.height - 1 - y);
        for (int x = 0; x < info.width; ++x) {
            const auto ux = static_cast<std::size_t>(x);
            // The low byte comes first. The word is passed on as stored, with no conversion to
            // 8-bit channels.
            words.push_back(static_cast<std::uint16_t>(row[ux * 2] | (row[ux * 2 + 1] << 8)));
        }
    }
    return words;
}

} // namespace kestrel::kmvtool
