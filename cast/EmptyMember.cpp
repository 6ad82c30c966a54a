/*
 * Implements the member used where no real one exists; loading and unloading only flip the loaded
 * flag, as there is no media to fetch or release.
 */
#include "cast/EmptyMember.h"

namespace kestrel::cast {

EmptyMember::EmptyMember(int32_t number, int32_t castLib, const String& name) : Member(number, castLib, name) {
    loaded_ = true;
}

values::ObjectBase* EmptyMember::duplicate() { return new EmptyMember(number_, castLib_); }

Datum EmptyMember::createSprite(const Datum& spanHolder) { return spriteOfKind(SpriteKind::Plain, spanHolder); }

bool EmptyMember::load() {
    loaded_ = true;
    return true;
}

// `force` changes nothing here: unloading cannot be refused.
bool EmptyMember::unload(bool /*force*/) {
    loaded_ = false;
    return true;
}

Datum newEmptyMember(int32_t number, int32_t castLib) {
    return Datum(new EmptyMember(number, castLib), values::adoptRef);
}

} // namespace kestrel::cast
