#pragma once
// The sprite value scripts hold (type code sym::kSprite): a channel number.
// Its properties and methods are those of the sprite object in that channel,
// looked up at each use, so a reference stays valid when the channel's object
// is replaced.
#include <cstdint>

#include "values/Datum.h"
#include "values/ObjectPool.h"
#include "values/String.h"

namespace kestrel::engine {

class SpriteRef final : public values::ObjectBase, public values::PoolAllocated {
  public:
    explicit SpriteRef(int32_t channel) noexcept : ObjectBase(values::sym::kSprite), channel_(channel) {}

    // "(sprite N)".
    values::String toString() override;
    // This reference with one more reference count.
    ObjectBase* duplicate() override;
    // 0 for this object or another reference to the same channel; -10 otherwise.
    int compare(const values::Datum& other, int mode) override;
    // Forwarded unchanged to the sprite object of the channel.
    bool call(int32_t methodId, int argc, values::Datum& result, values::Datum* const* args, bool flag) override;
    values::Datum getProp(int32_t propId) override;
    bool setProp(int32_t propId, const values::Datum& value) override;

    int32_t channel() const { return channel_; }

  private:
    int32_t channel_;
};
static_assert(values::fitsPoolSlot<SpriteRef>);

// A new sprite reference to `channel`.
values::Datum makeSpriteRef(int32_t channel);
// The reference a value holds, or null.
SpriteRef* spriteRefOf(const values::Datum& value);

} // namespace kestrel::engine
