/*
 * Holds a colour table and answers lookups both ways, from index to 16-bit pixel and from colour
 * to nearest index. The conversion tables are built from the entries on first request and kept for
 * later calls. Both inverseTable and nearestIndex rest on nearestIn, which compares weighted
 * squared differences.
 */
#include "graphics/Palette.h"

#include <algorithm>

#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

// Each difference is multiplied by its weight and then squared, so being off by one costs 3481 in
// green, 900 in red and 121 in blue.
constexpr int32_t kRedWeight = 30;
constexpr int32_t kGreenWeight = 59;
constexpr int32_t kBlueWeight = 11;

int32_t channel(uint32_t colour, int shift) { return static_cast<int32_t>((colour >> shift) & 0xFF); }

// Scans the first `count` entries; the green term alone bounds the distance, so
// an entry whose green term is already no better than the best is skipped.
uint32_t nearestIn(const uint32_t* entries, uint32_t count, int32_t red, int32_t green, int32_t blue) {
    // The strict comparison below keeps the lowest index among equally near entries; a count of 0
    // also returns 0.
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t c = entries[i];
        const int64_t dg = int64_t{kGreenWeight} * (green - channel(c, 8));
        const int64_t greenTerm = dg * dg;
        if (greenTerm >= bestDistance) continue;
        const int64_t dr = int64_t{kRedWeight} * (red - channel(c, 16));
        const int64_t db = int64_t{kBlueWeight} * (blue - channel(c, 0));
        const int64_t distance = greenTerm + dr * dr + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) break;
        }
    }
    return best;
}

} // namespace

Palette::Palette(std::span<const uint32_t> colours)
    : count_(static_cast<uint32_t>(std::min<size_t>(colours.size(), kMaxEntries))) {
    // Unused places get kMissingEntry, because the 16-bit tables are built over all kMaxEntries.
    entries_.fill(kMissingEntry);
    std::copy_n(colours.begin(), count_, entries_.begin());
}

const uint16_t* Palette::table565() const {
    if (!table565_) {
        table565_ = std::make_unique<uint16_t[]>(kMaxEntries);
        for (uint32_t i = 0; i < kMaxEntries; ++i)
            table565_[i] = reduce565(entries_[i]);
    }
    return table565_.get();
}

const uint16_t* Palette::table555() const {
    if (!table555_) {
        table555_ = std::make_unique<uint16_t[]>(kMaxEntries);
        for (uint32_t i = 0; i < kMaxEntries; ++i)
            table555_[i] = reduce555(entries_[i]);
    }
    return table555_.get();
}

const uint8_t* Palette::inverseTable() const {
    if (!inverse_) {
        // make_unique zeroes the table, so an empty palette maps every slot to index 0.
        inverse_ = std::make_unique<uint8_t[]>(32768);
        if (count_ > 0) {
            // Slots run with red highest and blue lowest: r 1, g 0, b 0 is slot 1024, searched as
            // the colour 11, 3, 3, near the middle of the values that share it. When several
            // entries reduce to one slot, the last index stays.
            uint32_t slot = 0;
            for (int32_t r = 0; r < 32; ++r)
                for (int32_t g = 0; g < 32; ++g)
                    for (int32_t b = 0; b < 32; ++b)
                        inverse_[slot++] =
                            static_cast<uint8_t>(nearestIn(entries_.data(), count_, 3 + 8 * r, 3 + 8 * g, 3 + 8 * b));
            // Exact palette colours always come back as an entry of that colour.
            for (uint32_t i = 0; i < count_; ++i)
                inverse_[reduce555(entries_[i])] = static_cast<uint8_t>(i);
        }
    }
    return inverse_.get();
}

uint32_t Palette::nearestIndex(int32_t red, int32_t green, int32_t blue) const {
    return nearestIn(entries_.data(), count_, red, green, blue);
}

} // namespace kestrel::graphics
