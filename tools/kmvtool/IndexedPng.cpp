/*
 * Encodes a palette picture as a complete PNG in memory, then hands it to the file writer, which
 * skips unchanged output. Each chunk is built in its own buffer and framed with length and CRC by
 * one helper. The chunk order matters: the palette must precede its alpha values, and both must
 * precede the pixel data.
 */
#include "tools/kmvtool/IndexedPng.h"

#include <algorithm>
#include <zlib.h>

#include "tools/kmvtool/Files.h"

namespace kestrel::kmvtool {
namespace {

// Most significant byte first, as PNG requires: 0x01020304 is appended as 01 02 03 04.
void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: its length, type, data and the CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::vector<std::uint8_t>& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Kept as an index, not a pointer, because the inserts below may move the buffer. The CRC
    // starts here and so leaves out the length field.
    const std::size_t typeAt = out.size();
    // The array's fifth character is the literal's terminating zero, which does not belong in the
    // chunk.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    putBigEndian(out, static_cast<std::uint32_t>(crc));
}

} // namespace

std::vector<std::uint8_t> encodeIndexedPng(const IndexedPicture& picture, int width, int height) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    std::vector<std::uint8_t> header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 3, 0, 0, 0}); // 8 bits, indexed, deflate, adaptive filters, no interlace
    putChunk(out, "IHDR", header);

    // A highest index of 3 gives 4 entries, thus 12 bytes of PLTE. An empty picture still gets one
    // entry, since PLTE may not be empty. The palette must reach at least the highest index used.
    const std::size_t entries =
        picture.indexes.empty() ? 1
                                : std::size_t{*std::max_element(picture.indexes.begin(), picture.indexes.end())} + 1;
    std::vector<std::uint8_t> colours, alphas;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint32_t argb = picture.palette[i];
        colours.insert(colours.end(), {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                       static_cast<std::uint8_t>(argb)});
        alphas.push_back(static_cast<std::uint8_t>(argb >> 24));
    }
    putChunk(out, "PLTE", colours);
    // The alpha values stop after the last entry that is not opaque.
    while (!alphas.empty() && alphas.back() == 0xFF)
        alphas.pop_back();
    // Readers take entries past the end of tRNS as opaque: alphas 0, 128, 255, 255 are written as
    // just 0, 128.
    if (!alphas.empty()) putChunk(out, "tRNS", alphas);

    // Each row unfiltered (filter byte 0): indexes compress best as they are.
    std::vector<std::uint8_t> rows;
    rows.reserve(h * (w + 1));
    // The indexes must hold at least width times height values, row after row without padding;
    // each row grows by its filter byte to w + 1 bytes.
    for (std::size_t y = 0; y < h; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), picture.indexes.begin() + static_cast<std::ptrdiff_t>(y * w),
                    picture.indexes.begin() + static_cast<std::ptrdiff_t>((y + 1) * w));
    }
    // The worst-case size for this input, so the output buffer cannot be too small.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION);
    packed.resize(packedSize);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

Status writeIndexedPng(const IndexedPicture& picture, int width, int height, const std::string& pngPath) {
    return writeFileIfChanged(pngPath, encodeIndexedPng(picture, width, height));
}

} // namespace kestrel::kmvtool
