/*
 * Keeps a vector sorted by locZ and sprite number. Insertion searches the stored keys by halves;
 * removal and lookup scan for the sprite's address, so they do not depend on the key.
 */
#include "engine/DrawList.h"

#include <algorithm>

#include "engine/SpriteObject.h"

namespace kestrel::engine {

void DrawList::insert(SpriteObject& sprite) {
    // Leaves at most one entry per sprite, and makes inserting again the way to apply a new
    // drawnLocZ.
    remove(sprite);
    const int32_t locZ = sprite.drawnLocZ;
    const int32_t spriteNum = sprite.spriteNum();
    // Key (5, 3) lands between (5, 2) and (5, 4).
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), std::make_pair(locZ, spriteNum),
                                     [](const std::pair<int32_t, int32_t>& key, const Entry& entry) {
                                         return key < std::make_pair(entry.locZ, entry.spriteNum);
                                     });
    entries_.insert(at, Entry{locZ, spriteNum, &sprite, values::Datum(&sprite, values::shareRef)});
}

void DrawList::remove(const SpriteObject& sprite) {
    const auto at =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.sprite == &sprite; });
    if (at != entries_.end()) entries_.erase(at);
}

bool DrawList::contains(const SpriteObject& sprite) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.sprite == &sprite; });
}

} // namespace kestrel::engine
