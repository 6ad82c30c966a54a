/*
 * Turns the bytes of a BMP into an image, refusing input whose headers, colour table or pixel rows
 * do not fit inside the given span. Header fields are read at fixed offsets and checked in file
 * order, so each check makes the later reads possible. The pixels then take one of two routes:
 * 5-6-5 rows are copied into a newly created image, and the rest go into a buffer that a DIB
 * section hands over together with its colours. Every refusal returns null and can leave a short
 * reason for the caller.
 */
#include "cast/BmpReader.h"

#include <array>
#include <cstring>

#include "cast/CastHost.h"
#include "graphics/PixelFormat.h"

namespace kestrel::cast {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr std::size_t kMasksSize = 12;

// Little-endian, with no bounds check: the caller must already know that at + 1 lies inside the
// span.
uint16_t read16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t read32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int. Bytes 00 F8 00 00 give 0xF800.
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Returns null so that a check can report and leave in one statement; `reason` may be null, and a
// successful read leaves it untouched.
std::unique_ptr<graphics::Image> fail(std::string* reason, const char* why) {
    if (reason != nullptr) *reason = why;
    return nullptr;
}

bool supportedBitCount(uint32_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

// Tries once, then asks for twice the size to be purged and tries once more. The result can still
// be empty, so callers must test it. Since members may be purged here, a picture that must survive
// the call has to be marked in use.
graphics::PixelBuffer allocatePictureMemory(std::size_t bytes) {
    graphics::PixelBuffer buffer = graphics::PixelBuffer::allocateImage(bytes);
    if (!buffer && bytes != 0) {
        purgeMembers(2 * static_cast<int64_t>(bytes));
        buffer = graphics::PixelBuffer::allocateImage(bytes);
    }
    return buffer;
}

std::unique_ptr<graphics::Image> readBmp(std::span<const std::uint8_t> bytes, std::string* reason) {
    // The 4 extra bytes cover the header size field at offset 14, read before the header's real
    // length is known.
    if (bytes.size() < kFileHeaderSize + 4) return fail(reason, "shorter than the BMP headers");
    if (bytes[0] != 'B' || bytes[1] != 'M') return fail(reason, "no BMP signature");
    const uint32_t pixelOffset = read32(bytes, 10);
    const uint32_t headerSize = read32(bytes, kFileHeaderSize);
    // Smaller headers (OS/2 core headers) lay the fields out differently.
    if (headerSize < kInfoHeaderSize) return fail(reason, "info header smaller than 40 bytes");
    // With at least 40 header bytes, passing this check guarantees 54 bytes, enough for all the
    // fixed fields below, the last of which ends at byte 50. The sum is 64-bit so that a huge
    // header size cannot wrap.
    if (uint64_t{kFileHeaderSize} + headerSize > bytes.size()) return fail(reason, "info header past the end");

    const auto width = static_cast<int32_t>(read32(bytes, 18));
    const auto height = static_cast<int32_t>(read32(bytes, 22));
    const uint32_t bitCount = read16(bytes, 28);
    const uint32_t compression = read32(bytes, 30);
    const uint32_t coloursUsed = read32(bytes, 46);
    if (compression != kBiRgb && compression != kBiBitfields) return fail(reason, "compressed BMP");
    if (!supportedBitCount(bitCount)) return fail(reason, "unsupported bits per pixel");
    // Top-down rows (a negative height) are not read.
    if (width < 0 || height < 0) return fail(reason, "negative width or height");

    // The colour table follows the info header, and the three masks of a
    // 40-byte header with BI_BITFIELDS.
    uint64_t tableAt = kFileHeaderSize + uint64_t{headerSize};
    if (headerSize == kInfoHeaderSize && compression == kBiBitfields) tableAt += kMasksSize;
    std::array<uint32_t, 256> colours{};
    uint32_t colourCount = 0;
    if (bitCount <= 8) {
        // A count of 0 means the full table for the depth: 8 bits give 256 entries, so after a
        // 40-byte header without masks the table spans bytes 54 to 1078.
        colourCount = coloursUsed != 0 ? coloursUsed : 1u << bitCount;
        if (colourCount > 256) colourCount = 256;
        const uint64_t tableEnd = tableAt + 4 * uint64_t{colourCount};
        if (tableEnd > bytes.size()) return fail(reason, "colour table past the end");
        if (tableEnd > pixelOffset) return fail(reason, "colour table runs into the pixel data");
        for (uint32_t i = 0; i < colourCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(tableAt) + 4 * i;
            // Entries are stored blue, green, red and a fourth byte, which is ignored; the top
            // byte is set to 0xFF instead.
            colours[i] = 0xFF000000u | uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 1]} << 8 | bytes[at];
        }
    }

    int32_t format = static_cast<int32_t>(bitCount);
    if (bitCount == 16) {
        format = graphics::kFormat555;
        if (compression == kBiBitfields) {
            // The masks sit right after the 40 bytes every info header starts with.
            const std::size_t masksAt = kFileHeaderSize + kInfoHeaderSize;
            if (masksAt + kMasksSize > bytes.size()) return fail(reason, "masks past the end");
            if (read32(bytes, masksAt) == 0xF800 && read32(bytes, masksAt + 4) == 0x07E0 &&
                read32(bytes, masksAt + 8) == 0x001F)
                format = graphics::kFormat565;
        }
    }

    const int64_t stride = graphics::strideFor(width, bitCount);
    const uint64_t available = pixelOffset <= bytes.size() ? bytes.size() - pixelOffset : 0;
    if (pixelOffset > bytes.size()) return fail(reason, "pixel data past the end");
    // Dividing avoids overflowing the product: with 1000 bytes left and 10 rows, a stride of 100
    // passes and 101 fails. A height of 0 skips the division.
    if (height != 0 && static_cast<uint64_t>(stride) > available / static_cast<uint64_t>(height))
        return fail(reason, "pixel rows past the end");
    const auto pixelBytes = static_cast<std::size_t>(stride * height);
    if (static_cast<int64_t>(pixelBytes) > graphics::kMaxImageBytes) return fail(reason, "picture too large");

    const std::uint8_t* rows = bytes.data() + pixelOffset;
    if (format == graphics::kFormat565) {
        // Palettes come only with adopted memory, and 5-6-5 only with a new
        // image: these rows go into a new image.
        std::unique_ptr<graphics::Image> image = graphics::createImage(width, height, graphics::kFormat565, 0, 0);
        if (image == nullptr) return fail(reason, "out of memory");
        // Copied as one block, so the new image's rows must have the stride computed above.
        if (pixelBytes != 0) std::memcpy(image->pixels(), rows, pixelBytes);
        return image;
    }
    graphics::PixelBuffer pixels;
    // An empty picture keeps an empty buffer, which must not be mistaken for a failed allocation.
    if (pixelBytes != 0) {
        pixels = allocatePictureMemory(pixelBytes);
        if (!pixels) return fail(reason, "out of memory");
        std::memcpy(pixels.data(), rows, pixelBytes);
    }
    graphics::DibSection section;
    section.width = width;
    section.height = height;
    section.bitsPerPixel = static_cast<int32_t>(bitCount);
    section.strideBytes = static_cast<int32_t>(stride);
    section.bits = std::move(pixels);
    // The span only views the local table, which lives until this function returns; above 8 bits
    // the count is 0 and the span is empty.
    section.colours = std::span<const uint32_t>(colours.data(), colourCount);
    std::unique_ptr<graphics::Image> image = graphics::adoptDibSection(std::move(section));
    if (image == nullptr) return fail(reason, "out of memory");
    return image;
}

} // namespace kestrel::cast
