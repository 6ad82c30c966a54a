/*
 * Keeps the shared palettes in one list: the constructor fills five fixed slots, which lookup by
 * id relies on, and a search by colours returns a match or appends.
 */
#include "graphics/PaletteSet.h"

#include <algorithm>

#include "graphics/BuiltinPalettes.h"

namespace kestrel::graphics {

PaletteSet& PaletteSet::instance() {
    static PaletteSet set;
    return set;
}

PaletteSet::PaletteSet() {
    // The order is fixed: paletteById picks by slot, with grayscale at 3 and the two colours at 4.
    palettes_.push_back(std::make_unique<Palette>(systemMacColours()));
    palettes_.push_back(std::make_unique<Palette>(systemWinColours()));
    palettes_.push_back(std::make_unique<Palette>(web216Colours()));
    palettes_.push_back(std::make_unique<Palette>(grayscaleColours()));
    palettes_.push_back(std::make_unique<Palette>(twoColours()));
}

const Palette& PaletteSet::paletteById(int32_t id) const {
    switch (id) {
    case kPaletteSystemMac:
        return *palettes_[0];
    case kPaletteSystemWin:
        return *palettes_[1];
    case kPaletteWeb216:
        return *palettes_[2];
    case kPaletteTwoColours:
        return *palettes_[4];
    default:
        return *palettes_[3];
    }
}

const Palette& PaletteSet::findOrAddPalette(std::span<const uint32_t> colours) {
    // Cut before comparing, as stored palettes are: 300 colours match a palette made from the same
    // first 256 instead of adding a duplicate each time.
    const auto kept = colours.first(std::min<size_t>(colours.size(), Palette::kMaxEntries));
    for (const auto& p : palettes_)
        if (std::equal(p->colours().begin(), p->colours().end(), kept.begin(), kept.end())) return *p;
    palettes_.push_back(std::make_unique<Palette>(kept));
    return *palettes_.back();
}

} // namespace kestrel::graphics
