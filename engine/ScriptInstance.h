#pragma once
// The base of every compiled script class: behaviours, frame scripts, movie
// scripts and parent scripts. An instance (type code sym::kInstance) carries
// the sprite number it serves and the event bits its class handles; the
// script object of a script member (type code sym::kScript) also refers to
// its member.
//
// What a compiled class implements:
// - a constructor taking the sprite number, which passes its handler mask here;
// - call(methodId, argc, result, args, flag): for an id it has a handler for,
//   pad the arguments to the handler's parameter count with void values (never
//   writing beyond the caller's array: HandlerArgs copies them first), run the
//   handler with args[0] as "me", store its value in `result` and answer true;
//   any other id answers false and leaves `result` alone. The flag is unused.
#include <array>
#include <cstdint>
#include <vector>

#include "values/Datum.h"
#include "values/String.h"

namespace kestrel::engine {

using values::Datum;
using values::String;

class ScriptInstance : public values::ObjectBase {
  public:
    ScriptInstance(int32_t spriteNum, uint32_t handlerMask) noexcept
        : ObjectBase(values::sym::kInstance), spriteNum_(spriteNum), handlerMask_(handlerMask) {}
    ~ScriptInstance() override;

    // Calls `methodId` with this object as the first argument before `args`.
    // `new` on a script object makes an instance of the script (through the
    // movie) and calls the instance's own `new` handler with it instead.
    Datum callv(int32_t methodId, int argc, Datum* const* args) override;
    // "<offspring ??? refcount address>" for an instance, "(script name)" for
    // a script object.
    String toString() override;
    // This object with one more reference.
    ObjectBase* duplicate() override;
    // ilk (#instance or #script) and spriteNum; void for anything else.
    Datum getProp(int32_t propId) override;
    bool setProp(int32_t propId, const Datum& value) override;

    int32_t spriteNum() const { return spriteNum_; }
    void setSpriteNum(int32_t spriteNum) { spriteNum_ = spriteNum; }
    uint32_t handlerMask() const { return handlerMask_; }
    // The script member of a script object; void for an instance.
    const Datum& scriptMember() const { return scriptMember_; }
    // Turns this instance into the script object of `member` (type code
    // sym::kScript).
    void becomeScriptObject(const Datum& member);
    // Lets go of the script member (the member holds this object too; the
    // movie breaks that cycle when it ends).
    void forgetScriptMember() { scriptMember_ = Datum(); }

  private:
    Datum scriptMember_;
    int32_t spriteNum_;
    uint32_t handlerMask_;
};

// The script instance or script object a value holds, or null.
ScriptInstance* scriptInstanceOf(const Datum& value);

// Puts a new void Datum into each of args[argc .. n - 1]; nothing when argc >= n.
void padArgs(int argc, int n, Datum** args);
// Frees the Datums padArgs put into args[argc .. n - 1].
void freePaddedArgs(int argc, int n, Datum** args);

// The arguments of one handler with `paramCount` parameters: the caller's
// `argc` arguments, then void values of its own up to `paramCount`. The
// caller's array is never written; the padding goes when this object does.
class HandlerArgs {
  public:
    HandlerArgs(int argc, int paramCount, Datum* const* args);
    ~HandlerArgs();
    HandlerArgs(const HandlerArgs&) = delete;
    HandlerArgs& operator=(const HandlerArgs&) = delete;

    // Parameter i (0 .. count() - 1).
    Datum& operator[](int i) { return *pointers_[i]; }
    Datum* const* data() { return pointers_; }
    // max(argc, paramCount).
    int count() const { return count_; }

  private:
    static constexpr int kInlineCount = 16;
    // The storage comes first: pointers_ is set from it when constructed.
    std::array<Datum*, kInlineCount> inline_{};
    std::vector<Datum*> heap_;
    int argc_;
    int count_;
    Datum** pointers_;
};

} // namespace kestrel::engine
