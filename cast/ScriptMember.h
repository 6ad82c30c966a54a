#pragma once
// A script member: a score, movie or parent script, with the script object the
// movie made for it. Always loaded; has no media.
#include "cast/Member.h"

namespace kestrel::cast {

class ScriptMember final : public Member {
  public:
    // `kindCode` 1 is a score script, 2 a movie script, 3 a parent script;
    // anything else a score script. The script object comes from the host.
    ScriptMember(int32_t number, int32_t castLib, int32_t kindCode, const String& name);

    // script, scriptType, then the common properties.
    Datum getProp(int32_t propId) override;

    Datum createSprite(const Datum& spanHolder) override;
    bool load() override;
    bool unload(bool force) override;
    int64_t memorySize() override { return 0; }

    // Calls the handler on the script object; a null `args` passes one void
    // argument instead. True when the script object handled it.
    bool callHandler(int32_t handlerId, int argc, Datum& result, Datum* const* args);

    // sym::kScore, kMovie or kParent.
    int32_t scriptType() const { return scriptType_; }
    const Datum& scriptObject() const { return scriptObject_; }

  private:
    int32_t scriptType_;
    Datum scriptObject_;
};

} // namespace kestrel::cast
