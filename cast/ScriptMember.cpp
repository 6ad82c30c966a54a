/*
 * Wraps a script object as a cast member. Construction turns the kind code into a script type
 * symbol and asks the cast host for the object; property reads and handler calls then work on what
 * was stored. The host is asked only in the constructor, so it has to be set by then.
 */
#include "cast/ScriptMember.h"

#include "values/SymbolObject.h"

namespace kestrel::cast {

namespace sym = values::sym;

namespace {

int32_t scriptTypeOf(int32_t kindCode) {
    switch (kindCode) {
    case 2:
        return sym::kMovie;
    case 3:
        return sym::kParent;
    default:
        return sym::kScore;
    }
}

} // namespace

ScriptMember::ScriptMember(int32_t number, int32_t castLib, int32_t kindCode, const String& name)
    : Member(number, castLib, name), scriptType_(scriptTypeOf(kindCode)) {
    type_ = sym::kScript;
    loaded_ = true;
    if (CastHost* host = castHost()) {
        scriptObject_ = host->newScriptObject(number, castLib);
        // Only an instance is handed back to the host for adoption; another value is just kept.
        if (scriptObject_.typeCode() == sym::kInstance) host->adoptScriptObject(scriptObject_, *this);
    }
}

Datum ScriptMember::getProp(int32_t propId) {
    if (propId == sym::kScript) return scriptObject_;
    if (propId == sym::kScriptType) return values::symbolValue(scriptType_);
    return Member::getProp(propId);
}

Datum ScriptMember::createSprite(const Datum& spanHolder) { return spriteOfKind(SpriteKind::Plain, spanHolder); }

bool ScriptMember::load() {
    loaded_ = true;
    return true;
}

bool ScriptMember::unload(bool /*force*/) {
    loaded_ = false;
    return true;
}

bool ScriptMember::callHandler(int32_t handlerId, int argc, Datum& result, Datum* const* args) {
    // The callee still gets a one-element array holding a void value, while argc is passed on
    // unchanged.
    if (args == nullptr) {
        Datum none;
        Datum* const single[1] = {&none};
        return scriptObject_.object()->call(handlerId, argc, result, single, true);
    }
    return scriptObject_.object()->call(handlerId, argc, result, args, true);
}

} // namespace kestrel::cast
