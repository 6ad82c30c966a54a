#pragma once
// The sprites on the stage in drawing order: ascending drawn locZ, then
// ascending sprite number. Each entry keeps the key it was inserted with, so a
// sprite whose drawn locZ changes while it is listed is still found and
// removed. Drawing walks the list forwards, hit testing backwards.
#include <cstdint>
#include <vector>

#include "values/Datum.h"

namespace kestrel::engine {

class SpriteObject;

class DrawList {
  public:
    struct Entry {
        int32_t locZ;
        int32_t spriteNum;
        SpriteObject* sprite;
        values::Datum holder; // keeps the sprite alive while it is listed
    };

    // Inserts after every entry with a key at or below the sprite's (drawn
    // locZ, sprite number). A sprite already listed is moved.
    void insert(SpriteObject& sprite);
    // Removes the sprite when it is listed.
    void remove(const SpriteObject& sprite);
    bool contains(const SpriteObject& sprite) const;
    void clear() { entries_.clear(); }

    const std::vector<Entry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }

  private:
    std::vector<Entry> entries_;
};

} // namespace kestrel::engine
