#pragma once
// The base of every cast member: a numbered, named piece of media or script
// (type code sym::kMember) that scripts and sprites share. Members are never
// copied: duplicate() hands out the same member with one more reference.
//
// After the fourteen object operations every member kind has, in this order:
// createSprite, load, unload, memorySize (and sound members play).
#include <cstddef>
#include <cstdint>
#include <new>

#include "cast/CastHost.h"
#include "values/Datum.h"
#include "values/String.h"

namespace kestrel::cast {

using values::Datum;
using values::String;

class Member : public values::ObjectBase {
  public:
    // A new member's last use lies before every tick time.
    static constexpr int32_t kNeverUsed = static_cast<int32_t>(0x80000001u);

    // Type #empty, not loaded, not modified.
    Member(int32_t number, int32_t castLib, const String& name);
    ~Member() override;

    // "(member N of castLib C)".
    String toString() override;
    // This member with one more reference.
    ObjectBase* duplicate() override;
    // 0 for this member or another member with the same castLib and number,
    // kIncomparable otherwise.
    int compare(const Datum& other, int mode) override;
    // ilk, preload and unload.
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    // name, castLibNum, memberNum, number, ilk, type, loaded, modified, size;
    // void for anything else.
    Datum getProp(int32_t propId) override;
    // name (a string: the name table follows) and modified (any number marks
    // the member modified and refreshes its sprites). Other ids: false.
    bool setProp(int32_t propId, const Datum& value) override;

    // 1. A new sprite object of the class that draws this kind of member.
    virtual Datum createSprite(const Datum& spanHolder) = 0;
    // 2. Brings the media in; true when the member is loaded afterwards.
    virtual bool load() = 0;
    // 3. Drops the media (a modified member only when forced). Always true.
    virtual bool unload(bool force) = 0;
    // 4. Bytes that unloading would free, as an estimate; 0 when nothing.
    virtual int64_t memorySize() = 0;

    // The type symbol id: sym::kEmpty, kBitmap, kText, kSound or kScript.
    int32_t memberType() const { return type_; }
    int32_t castLib() const { return castLib_; }
    int32_t number() const { return number_; }
    const String& name() const { return name_; }
    bool loaded() const { return loaded_; }
    bool modified() const { return modified_; }
    int32_t lastUse() const { return lastUse_; }
    void setLastUse(int32_t timeMs) { lastUse_ = timeMs; }
    // A member in use (see MemberInUse) is never purged: its media is being
    // read by the code that holds it.
    bool inUse() const { return useCount_ > 0; }
    // Changes the name without touching the member table (see setProp for that).
    void setNameOnly(const String& name) { name_ = name; }

    // The key of the member table: (castLib - 1) * 65536 + number, wrapping.
    static int32_t keyOf(int32_t number, int32_t castLib);

    // Members come from the heap. Plain new ends the program when no memory
    // is left, as any allocation does (the new handler); new (std::nothrow)
    // gives null instead, for a cast that goes on without the member.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* member) noexcept;

  protected:
    // Asks the host to redraw the sprites that show this member.
    void refreshSprites();
    // Asks the host for a sprite object of `kind`.
    Datum spriteOfKind(SpriteKind kind, const Datum& spanHolder);

    int32_t type_;
    int32_t castLib_;
    int32_t number_;
    String name_;
    bool loaded_ = false;
    bool modified_ = false;
    int32_t lastUse_ = kNeverUsed;

  private:
    friend class MemberInUse;
    int32_t useCount_ = 0;
};

// Keeps a member (null: none) from being purged while it lives, so that an
// allocation that purges members cannot free the picture being drawn or copied.
class MemberInUse {
  public:
    explicit MemberInUse(Member* member) : member_(member) {
        if (member_ != nullptr) ++member_->useCount_;
    }
    ~MemberInUse() {
        if (member_ != nullptr) --member_->useCount_;
    }
    MemberInUse(const MemberInUse&) = delete;
    MemberInUse& operator=(const MemberInUse&) = delete;

  private:
    Member* member_;
};

// The member a value holds, or null when it holds something else.
Member* memberOf(const Datum& value);

} // namespace kestrel::cast
