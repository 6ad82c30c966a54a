// GIF pictures: the first image of the file drawn onto a white canvas of the
// file's screen size (its transparent colour shows the canvas). The blocks
// before it are read for the graphic control's transparent colour only; the
// rest of the file is never looked at. Every read is checked against the
// bytes there are.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "cast/ImageDecoder.h"

namespace kestrel::cast {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kColourTableFlag = 0x80;
constexpr uint8_t kInterlaceFlag = 0x40;
// LZW codes are at most 12 bits wide, so the table holds at most 4096 strings.
constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeBits = 12;

class ByteCursor {
  public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool has(std::size_t count) const { return bytes_.size() - position_ >= count; }
    // The next byte; 0 once the bytes are used up (callers check has() first).
    uint8_t byte() { return position_ < bytes_.size() ? bytes_[position_++] : 0; }
    uint16_t u16() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }
    std::span<const std::uint8_t> take(std::size_t count) {
        const auto part = bytes_.subspan(position_, count);
        position_ += count;
        return part;
    }
    // Skips a chain of sub-blocks up to its empty block; false when the bytes end first.
    bool skipSubBlocks() {
        while (has(1)) {
            const uint8_t size = byte();
            if (size == 0) return true;
            if (!has(size)) return false;
            position_ += size;
        }
        return false;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// The codes of an image's data: sub-blocks of up to 255 bytes, bits read
// from the lowest of each byte up.
class CodeReader {
  public:
    explicit CodeReader(ByteCursor& cursor) : cursor_(cursor) {}

    // The next code of `bits` bits; -1 when the data ends first.
    int read(int bits) {
        while (heldBits_ < bits) {
            if (blockLeft_ == 0) {
                if (ended_ || !cursor_.has(1) || (blockLeft_ = cursor_.byte()) == 0 || !cursor_.has(blockLeft_)) {
                    ended_ = true;
                    return -1;
                }
            }
            held_ |= uint32_t{cursor_.byte()} << heldBits_;
            heldBits_ += 8;
            --blockLeft_;
        }
        const int code = static_cast<int>(held_ & ((1u << bits) - 1));
        held_ >>= bits;
        heldBits_ -= bits;
        return code;
    }

  private:
    ByteCursor& cursor_;
    uint32_t held_ = 0;
    int heldBits_ = 0;
    uint32_t blockLeft_ = 0;
    bool ended_ = false;
};

// Decodes LZW codes of `minimumBits` (1 to 11) into `out` until it is full.
// False when the codes end, or name a string not yet in the table, before.
bool decodeLzw(CodeReader& codes, int minimumBits, std::span<uint8_t> out) {
    // String `code` is string prefix[code] followed by suffix[code]; `first`
    // is its first index and `length` its length.
    std::array<uint16_t, kMaxCodes> prefix{};
    std::array<uint8_t, kMaxCodes> suffix{}, first{};
    std::array<uint16_t, kMaxCodes> length{};
    const int clear = 1 << minimumBits;
    const int end = clear + 1;
    for (int code = 0; code < std::min(clear, 256); ++code) {
        suffix[static_cast<std::size_t>(code)] = static_cast<uint8_t>(code);
        first[static_cast<std::size_t>(code)] = static_cast<uint8_t>(code);
        length[static_cast<std::size_t>(code)] = 1;
    }
    const auto at = [](int code) { return static_cast<std::size_t>(code); };
    int next = clear + 2;
    int bits = minimumBits + 1;
    int previous = -1;
    std::size_t written = 0;
    while (written < out.size()) {
        const int code = codes.read(bits);
        if (code < 0 || code == end) return false;
        if (code == clear) {
            next = clear + 2;
            bits = minimumBits + 1;
            previous = -1;
            continue;
        }
        // Colour indices are bytes: a root code above 255 (possible from a
        // minimum of 9 bits) names no colour any file can hold.
        if (code < clear && code > 255) return false;
        // A code one past the table is the previous string plus its own first index.
        const bool known = code < next;
        if (!known && (previous < 0 || code != next)) return false;
        const uint8_t firstIndex = known ? first[at(code)] : first[at(previous)];
        if (previous >= 0 && next < kMaxCodes) {
            prefix[at(next)] = static_cast<uint16_t>(previous);
            suffix[at(next)] = firstIndex;
            first[at(next)] = first[at(previous)];
            length[at(next)] = static_cast<uint16_t>(length[at(previous)] + 1);
            ++next;
            if (next == 1 << bits && bits < kMaxCodeBits) ++bits;
        }
        // The string is written from its end back; what does not fit is dropped.
        const std::size_t stringLength = length[at(code)];
        std::size_t position = written + stringLength;
        int c = code;
        for (std::size_t i = stringLength; i > 0; --i, c = prefix[at(c)]) {
            --position;
            if (position < out.size()) out[position] = suffix[at(c)];
        }
        written += stringLength;
        previous = code;
    }
    return true;
}

struct ColourTable {
    std::span<const std::uint8_t> rgb; // three bytes an entry
    int count() const { return static_cast<int>(rgb.size() / 3); }
};

// A colour table of 2^(1 + packed's low three bits) entries, when `packed` has one.
bool readColourTable(ByteCursor& in, uint8_t packed, ColourTable& table) {
    if ((packed & kColourTableFlag) == 0) return true;
    const std::size_t bytes = 3u << ((packed & 7) + 1);
    if (!in.has(bytes)) return false;
    table.rgb = in.take(bytes);
    return true;
}

} // namespace

std::unique_ptr<graphics::Image> decodeGif(std::span<const std::uint8_t> bytes, std::string* reason) {
    auto fail = [&](const char* why) -> std::unique_ptr<graphics::Image> {
        if (reason != nullptr) *reason = why;
        return nullptr;
    };
    ByteCursor in(bytes);
    if (!in.has(13) || std::memcmp(in.take(3).data(), "GIF", 3) != 0) return fail("GIF header");
    in.take(3); // the version: 87a and 89a are read alike
    const int width = in.u16(), height = in.u16();
    const uint8_t screenPacked = in.byte();
    in.take(2); // background colour and aspect ratio
    ColourTable global;
    if (!readColourTable(in, screenPacked, global)) return fail("GIF header");
    if (width <= 0 || height <= 0) return fail("GIF screen of no size");
    if (width > kMaxDecodedSide || height > kMaxDecodedSide) return fail("picture larger than 4096 pixels on a side");

    int transparent = -1;
    for (;;) {
        if (!in.has(1)) return fail("GIF record");
        const uint8_t record = in.byte();
        if (record == kTrailer) return fail("GIF without an image");
        if (record == kExtensionIntroducer) {
            if (!in.has(2)) return fail("GIF extension");
            const uint8_t label = in.byte();
            if (label == kGraphicControlLabel) {
                // size 4: flags, delay (2 bytes), transparent index; then the sub-blocks go on.
                const uint8_t size = in.byte();
                if (!in.has(size)) return fail("GIF extension");
                const auto control = in.take(size);
                if (size >= 4) transparent = (control[0] & 1) != 0 ? control[3] : -1;
            }
            if (!in.skipSubBlocks()) return fail("GIF extension");
            continue;
        }
        if (record != kImageSeparator) return fail("GIF record");

        if (!in.has(9)) return fail("GIF image descriptor");
        const int left = in.u16(), top = in.u16(), imageWidth = in.u16(), imageHeight = in.u16();
        const uint8_t imagePacked = in.byte();
        ColourTable local;
        if (!readColourTable(in, imagePacked, local)) return fail("GIF image descriptor");
        const ColourTable& map = local.count() > 0 ? local : global;
        if (map.count() == 0) return fail("GIF without colours");
        if (imageWidth <= 0 || imageHeight <= 0 || imageWidth > kMaxDecodedSide || imageHeight > kMaxDecodedSide)
            return fail("GIF image of no size or larger than 4096 pixels on a side");
        if (!in.has(1)) return fail("GIF image descriptor");
        const int minimumBits = in.byte();
        // 11 bits leave room for the clear and end codes among 4096.
        if (minimumBits < 1 || minimumBits > kMaxCodeBits - 1) return fail("GIF code size outside 1 to 11");

        auto image = graphics::createImage(width, height, 24, 0, 0);
        if (image == nullptr || !image->hasPixels()) return fail("out of memory");
        std::vector<uint8_t> indices(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight));
        CodeReader codes(in);
        if (!decodeLzw(codes, minimumBits, indices)) return fail("GIF pixel data");

        for (int y = 0; y < height; ++y)
            std::memset(image->row(y), 0xFF, static_cast<std::size_t>(width) * 3);
        // Interlaced images hold their rows in four passes.
        static constexpr int kStart[] = {0, 4, 2, 1};
        static constexpr int kStep[] = {8, 8, 4, 2};
        const bool interlaced = (imagePacked & kInterlaceFlag) != 0;
        const uint8_t* source = indices.data();
        for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
            for (int row = interlaced ? kStart[pass] : 0; row < imageHeight;
                 row += interlaced ? kStep[pass] : 1, source += imageWidth) {
                const int y = top + row;
                if (y >= height) continue;
                std::uint8_t* out = image->row(y);
                for (int i = 0; i < imageWidth; ++i) {
                    const int x = left + i;
                    const int index = source[i];
                    if (x >= width || index == transparent || index >= map.count()) continue;
                    const uint8_t* rgb = &map.rgb[3 * static_cast<std::size_t>(index)];
                    out[3 * x] = rgb[2];
                    out[3 * x + 1] = rgb[1];
                    out[3 * x + 2] = rgb[0];
                }
            }
        }
        return image;
    }
}

} // namespace kestrel::cast
