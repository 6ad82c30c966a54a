#pragma once
// The process-wide set of palettes, built on first use with the five built-in
// palettes and grown by findOrAddPalette. Palettes are never removed, so a
// palette reference stays valid for the whole run. Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "graphics/Palette.h"

namespace kestrel::graphics {

// Palette ids that choose a built-in palette; any other id gives grayscale.
inline constexpr int32_t kPaletteSystemMac = -1;
inline constexpr int32_t kPaletteSystemWin = -102;
inline constexpr int32_t kPaletteWeb216 = -8;
inline constexpr int32_t kPaletteTwoColours = -1000;
inline constexpr int32_t kPaletteGrayscale = -3;

class PaletteSet {
  public:
    // The one set, with systemMac, systemWin, web216, grayscale and the two
    // colours at positions 1 to 5.
    static PaletteSet& instance();

    PaletteSet(const PaletteSet&) = delete;
    PaletteSet& operator=(const PaletteSet&) = delete;

    const Palette& paletteById(int32_t id) const;
    // The first palette with the same count and entries, else a new one
    // appended to the set (at most Palette::kMaxEntries colours are kept).
    const Palette& findOrAddPalette(std::span<const uint32_t> colours);

    size_t size() const { return palettes_.size(); }
    // Position 1 is the first palette.
    const Palette& at(size_t position) const { return *palettes_.at(position - 1); }

  private:
    PaletteSet();
    std::vector<std::unique_ptr<Palette>> palettes_;
};

inline const Palette& paletteById(int32_t id) { return PaletteSet::instance().paletteById(id); }
inline const Palette& findOrAddPalette(std::span<const uint32_t> colours) {
    return PaletteSet::instance().findOrAddPalette(colours);
}

} // namespace kestrel::graphics
