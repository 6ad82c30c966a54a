#pragma once
// The media container's fixed bytes, shared by the player's container reader
// and the media tool that writes containers. Header-only.
//
// Layout: the magic "KMV!", the blocks back to back, then a 32-bit
// little-endian trailer word. The trailer word, XORed with kTrailerMask, has
// kTrailerTop in bits 24..31, kTrailerBottom in bits 0..7, and in bits 8..23 a
// multiple of kTrailerModulus. The media tool derives that multiple from the
// Adler-32 of the block bytes (see trailerWordFor); the player only tests the
// word's shape.
#include <array>
#include <cstdint>

namespace kestrel::cast {

inline constexpr std::array<std::uint8_t, 4> kMediaMagic = {'K', 'M', 'V', '!'};
inline constexpr std::uint32_t kMediaMagicSize = 4;
inline constexpr std::uint32_t kMediaTrailerSize = 4;
// The smallest container: magic and trailer with no blocks.
inline constexpr std::uint32_t kMediaMinimumSize = kMediaMagicSize + kMediaTrailerSize;

inline constexpr std::uint32_t kTrailerMask = 0x5EC7A41Du;
inline constexpr std::uint8_t kTrailerTop = 0x4B;    // 'K'
inline constexpr std::uint8_t kTrailerBottom = 0x76; // 'v'
inline constexpr std::uint32_t kTrailerModulus = 13;
// Number of multiples of the modulus that fit in 16 bits (0, 13, ..., 65533).
inline constexpr std::uint32_t kTrailerSteps = 0xFFFFu / kTrailerModulus + 1;

// True when a trailer word (already read as a little-endian 32-bit number)
// passes the container's integrity test.
constexpr bool trailerWordPasses(std::uint32_t word) {
    const std::uint32_t plain = word ^ kTrailerMask;
    const std::uint32_t top = plain >> 24;
    const std::uint32_t bottom = plain & 0xFFu;
    const std::uint32_t middle = (plain >> 8) & 0xFFFFu;
    return top == kTrailerTop && bottom == kTrailerBottom && middle % kTrailerModulus == 0;
}

// The trailer word for a container whose block bytes have the given checksum
// (the media tool passes their Adler-32). Any checksum gives a passing word.
constexpr std::uint32_t trailerWordFor(std::uint32_t blocksChecksum) {
    const std::uint32_t middle = (blocksChecksum % kTrailerSteps) * kTrailerModulus;
    const std::uint32_t plain = (std::uint32_t{kTrailerTop} << 24) | (middle << 8) | kTrailerBottom;
    return plain ^ kTrailerMask;
}

static_assert(trailerWordPasses(trailerWordFor(0)));
static_assert(trailerWordPasses(trailerWordFor(0xFFFFFFFFu)));
static_assert((kTrailerSteps - 1) * kTrailerModulus <= 0xFFFFu);

} // namespace kestrel::cast
