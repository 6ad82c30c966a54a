#pragma once
// A number or name that has no member: what failed lookups hand out. It is
// always loaded, has no media and is drawn by the plain sprite class. Unlike
// other members, duplicate() makes a new empty member with the same number and
// castLib and an empty name.
#include "cast/Member.h"

namespace kestrel::cast {

class EmptyMember final : public Member {
  public:
    EmptyMember(int32_t number, int32_t castLib, const String& name = String());

    ObjectBase* duplicate() override;
    Datum createSprite(const Datum& spanHolder) override;
    bool load() override;
    bool unload(bool force) override;
    int64_t memorySize() override { return 0; }
};

// A new empty member (number, castLib) with an empty name, not in any table.
Datum newEmptyMember(int32_t number, int32_t castLib);

} // namespace kestrel::cast
