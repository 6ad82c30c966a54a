/*
 * Passes method calls and property access on a sprite value to the object its channel holds at
 * that moment. Each access first takes a counted reference through spriteHeld, so the object
 * outlives the call even if the channel gets a new one meanwhile. Nothing is cached between
 * accesses.
 */
#include "engine/SpriteRef.h"

#include "engine/Movie.h"
#include "engine/SpriteObject.h"

namespace kestrel::engine {

namespace {

// The sprite object of the channel, held for the length of one forwarded call.
values::Datum spriteHeld(int32_t channel) {
    if (theMovie == nullptr) return values::Datum();
    return values::Datum(&theMovie->spriteOf(channel), values::shareRef);
}

} // namespace

values::String SpriteRef::toString() {
    values::String text;
    text.format("(sprite %d)", channel_);
    return text;
}

values::ObjectBase* SpriteRef::duplicate() {
    // The channel number never changes after construction, so sharing the object is as good as a
    // copy.
    addRef();
    return this;
}

// References have no order: sprite 3 against sprite 5 is incomparable, not less. The mode plays no
// part.
int SpriteRef::compare(const values::Datum& other, int) {
    if (other.object() == this) return 0;
    const SpriteRef* ref = spriteRefOf(other);
    return ref != nullptr && ref->channel_ == channel_ ? 0 : kIncomparable;
}

bool SpriteRef::call(int32_t methodId, int argc, values::Datum& result, values::Datum* const* args, bool flag) {
    const values::Datum sprite = spriteHeld(channel_);
    return sprite.object()->call(methodId, argc, result, args, flag);
}

values::Datum SpriteRef::getProp(int32_t propId) {
    const values::Datum sprite = spriteHeld(channel_);
    return sprite.object()->getProp(propId);
}

bool SpriteRef::setProp(int32_t propId, const values::Datum& value) {
    const values::Datum sprite = spriteHeld(channel_);
    return sprite.object()->setProp(propId, value);
}

values::Datum makeSpriteRef(int32_t channel) { return values::Datum(new SpriteRef(channel), values::adoptRef); }

SpriteRef* spriteRefOf(const values::Datum& value) {
    return value.typeCode() == values::sym::kSprite ? static_cast<SpriteRef*>(value.object()) : nullptr;
}

} // namespace kestrel::engine
