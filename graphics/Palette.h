#pragma once
// A palette: up to 256 colours 0xFFRRGGBB stored from black to white, with
// conversion tables made on first use. Palettes live in the process-wide
// PaletteSet and are never freed; images point at them without owning them.
// Main thread only: the tables are filled lazily without locking.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace kestrel::graphics {

class Palette {
  public:
    // A palette holds at most 256 entries (a pixel index has at most 8 bits);
    // further colours are not kept.
    static constexpr uint32_t kMaxEntries = 256;
    // Entries past the end of a short palette read as this colour when drawing.
    static constexpr uint32_t kMissingEntry = 0xFF000000u;

    explicit Palette(std::span<const uint32_t> colours);
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;

    uint32_t count() const { return count_; }
    std::span<const uint32_t> colours() const { return {entries_.data(), count_}; }

    // 256 entries: the palette's colours, then kMissingEntry up to index 255,
    // so that any 8-bit index can be looked up directly.
    const uint32_t* drawColours() const { return entries_.data(); }

    // 256 entries each: the colours reduced to 5-6-5 or 5-5-5 (missing entries
    // reduce to black).
    const uint16_t* table565() const;
    const uint16_t* table555() const;

    // 32768 bytes: the nearest index for every 15-bit colour red5 << 10 |
    // green5 << 5 | blue5; every entry's own reduction maps to that entry (the
    // last of equal reductions wins). All zero for an empty palette.
    const uint8_t* inverseTable() const;

    // The raw index whose colour is nearest to (red, green, blue) by the
    // weighted distance (30 dr)^2 + (59 dg)^2 + (11 db)^2; ties give the lowest
    // index. 0 for an empty palette.
    uint32_t nearestIndex(int32_t red, int32_t green, int32_t blue) const;

  private:
    std::array<uint32_t, kMaxEntries> entries_;
    uint32_t count_;
    mutable std::unique_ptr<uint8_t[]> inverse_;
    mutable std::unique_ptr<uint16_t[]> table565_;
    mutable std::unique_ptr<uint16_t[]> table555_;
};

} // namespace kestrel::graphics
