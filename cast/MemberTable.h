#pragma once
// The movie's member table: every member the movie definition created, by
// number (key (castLib - 1) * 65536 + number, in ascending key order) and by
// name (ASCII letters compared without case; a name is entered once). The
// lookups scripts use answer a new, unentered empty member where nothing is
// found, so that member properties always work. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "values/Datum.h"
#include "values/String.h"

namespace kestrel::cast {

using values::Datum;
using values::String;

class Member;

class MemberTable {
  public:
    MemberTable() = default;
    MemberTable(const MemberTable&) = delete;
    MemberTable& operator=(const MemberTable&) = delete;

    // Enters `member` under its key and, unless its name is taken, its name.
    // False (nothing entered) for a value that is not a member or a key that
    // already holds one.
    bool addMember(const Datum& member);

    // The member under (number, castLib), or void.
    Datum findMember(int32_t number, int32_t castLib) const;
    // Integer or float: findMember(value, 1); string: the member of that name;
    // member: itself; otherwise, or when nothing is found, void.
    Datum resolveMember(const Datum& value) const;
    // The member, or a new empty member (number, castLib).
    Datum memberByNumber(int32_t number, int32_t castLib) const;
    // The member of that name; a new empty member (-1, 1) when the name is unknown.
    Datum memberByName(std::string_view name) const;
    // The `member` function of scripts with one argument: a number, a name, a
    // sprite reference (the member numbered as its channel), or a member.
    // Anything else gives a new empty member (-1, 1).
    Datum member(const Datum& x) const;
    // `member x of castLib c`: c a number: by number for a number x, by name
    // (resolveMember, else a new empty member (-1, 1)) for a string x, void
    // for any other x; c a string: resolveMember(x), else a new empty member
    // (-1, 1); any other c: void.
    Datum member(const Datum& x, const Datum& castLib) const;

    // Rename bookkeeping: the name entry goes only when it is `member`'s; an
    // entry is added only when the name is free (false otherwise).
    void removeName(const String& name, const Member& member);
    bool addName(const String& name, Member& member);

    // Unloads members, least recently used first (ties: table order), until
    // the released size estimates reach `bytesWanted` or no loaded,
    // unmodified member with a size estimate is left.
    void purgeMembers(int64_t bytesWanted);
    // Tells every member to unload (the movie's end uses force).
    void unloadAll(bool force);

    int32_t size() const { return static_cast<int32_t>(byNumber_.size()); }
    // Every member in table order.
    void forEach(const std::function<void(Member&)>& visit) const;

  private:
    struct NameLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    std::map<int32_t, Datum> byNumber_;
    std::map<std::string, Datum, NameLess> byName_;
};

} // namespace kestrel::cast
