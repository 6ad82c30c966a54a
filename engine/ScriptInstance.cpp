/*
 * Dispatches calls by method id to script instances and script objects, answers the few properties
 * they share, and prepares handler arguments. callv puts the object itself in front of the
 * caller's arguments and passes that array on to call. HandlerArgs serves the receiving side: it
 * copies the caller's pointers, has padArgs fill the missing ones, and gives the same bounds to
 * freePaddedArgs when it is destroyed.
 */
#include "engine/ScriptInstance.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "cast/Member.h"
#include "engine/Movie.h"
#include "values/ObjectPool.h"
#include "values/SymbolObject.h"

namespace kestrel::engine {

namespace sym = values::sym;

ScriptInstance::~ScriptInstance() = default;

Datum ScriptInstance::callv(int32_t methodId, int argc, Datum* const* args) {
    if (argc < 0) argc = 0;
    // [this, args...]: on the stack for up to eight arguments.
    constexpr int kOnStack = 8;
    // One slot more than the arguments, for the object itself: eight arguments fill the nine local
    // slots, nine move to a heap array of ten.
    std::array<Datum*, kOnStack + 1> local{};
    std::vector<Datum*> heap;
    if (argc > kOnStack) heap.resize(static_cast<size_t>(argc) + 1);
    Datum** slots = argc > kOnStack ? heap.data() : local.data();
    Datum self(this, values::shareRef);
    slots[0] = &self;
    for (int i = 0; i < argc; ++i)
        slots[i + 1] = args[i];

    Datum result;
    if (methodId == sym::kNew && typeCode() == sym::kScript) {
        Datum instance;
        // The movie gets the script object alone (count 1); the caller's arguments go to the
        // instance's own handler below. Without a movie, instance stays void and the type check
        // returns void.
        if (theMovie != nullptr) theMovie->call(sym::kNew, 1, instance, slots, false);
        if (instance.typeCode() != sym::kInstance) return Datum();
        slots[0] = &instance;
        instance.object()->call(sym::kNew, argc + 1, result, slots, false);
        // This is what the instance's handler stored, not the instance itself, so a handler that
        // stores nothing gives void.
        return result;
    }
    call(methodId, argc + 1, result, slots, false);
    return result;
}

String ScriptInstance::toString() {
    if (typeCode() == sym::kScript) {
        const cast::Member* member = cast::memberOf(scriptMember_);
        return String("(script ") + (member != nullptr ? member->name() : String()) + ")";
    }
    String text;
    text.format("<offspring %s %d %" PRIxPTR ">", "???", refCount(), reinterpret_cast<uintptr_t>(this));
    return text;
}

values::ObjectBase* ScriptInstance::duplicate() {
    addRef();
    return this;
}

Datum ScriptInstance::getProp(int32_t propId) {
    switch (propId) {
    case sym::kIlk:
        return values::symbolValue(typeCode());
    case sym::kSpriteNum:
        return Datum(spriteNum_);
    default:
        return Datum();
    }
}

bool ScriptInstance::setProp(int32_t, const Datum&) { return false; }

void ScriptInstance::becomeScriptObject(const Datum& member) {
    setTypeCode(sym::kScript);
    scriptMember_ = member;
}

ScriptInstance* scriptInstanceOf(const Datum& value) {
    const int32_t type = value.typeCode();
    if (type != sym::kInstance && type != sym::kScript) return nullptr;
    return dynamic_cast<ScriptInstance*>(value.object());
}

void padArgs(int argc, int n, Datum** args) {
    for (int i = std::max(argc, 0); i < n; ++i) {
        // The memory comes from the object pool, so freePaddedArgs has to run the destructor by
        // hand and release the slot there; a plain delete would not match.
        void* slot = values::objectPool().allocate(sizeof(Datum));
        args[i] = ::new (slot) Datum();
    }
}

void freePaddedArgs(int argc, int n, Datum** args) {
    for (int i = std::max(argc, 0); i < n; ++i) {
        args[i]->~Datum();
        values::objectPool().release(args[i]);
        args[i] = nullptr;
    }
}

HandlerArgs::HandlerArgs(int argc, int paramCount, Datum* const* args)
    : argc_(std::max(argc, 0)), count_(std::max(argc_, paramCount)), pointers_(inline_.data()) {
    // Up to 16 pointers stay in inline_, 17 or more go to heap_. pointers_ refers to storage
    // inside this object, which is why copying is deleted.
    if (count_ > kInlineCount) {
        heap_.resize(static_cast<size_t>(count_));
        pointers_ = heap_.data();
    }
    for (int i = 0; i < argc_; ++i)
        pointers_[i] = args[i];
    // With argc 2 and paramCount 5, slots 2 to 4 get void values; with argc 5 and paramCount 2,
    // count_ is 5 and nothing is padded.
    padArgs(argc_, count_, pointers_);
}

HandlerArgs::~HandlerArgs() { freePaddedArgs(argc_, count_, pointers_); }

} // namespace kestrel::engine
