/*
 * Keeps the movie's members in two maps, one by number key and one by name, and frees their media
 * when memory is wanted. The number map leads: a member enters it first, and purging, unloading
 * and visiting walk it alone. findMember() and resolveMember() answer void on a miss, and the
 * script lookups build on them or on the name map, mostly turning a miss into a fresh empty member
 * that enters neither map.
 */
#include "cast/MemberTable.h"

#include "cast/BitmapMember.h"
#include "cast/CastHost.h"
#include "cast/EmptyMember.h"
#include "cast/Member.h"
#include "values/SymbolIds.h"

namespace kestrel::cast {

namespace sym = values::sym;

namespace {

bool isNumber(const Datum& value) { return value.typeCode() == sym::kInteger || value.typeCode() == sym::kFloat; }

// The value must already be known to hold a string. The view is into that string, so it must not
// outlive the value.
std::string_view textOf(const Datum& value) { return static_cast<String*>(value.object())->view(); }

// What unloading `member` frees: its media, and a bitmap's prepared picture,
// which the size that scripts read leaves out.
int64_t bytesFreedByUnload(Member& member) {
    int64_t bytes = member.memorySize();
    // The cast rests on the type code: a member that reports kBitmap must be a BitmapMember.
    if (member.memberType() == sym::kBitmap) bytes += static_cast<BitmapMember&>(member).prepared()->memorySize();
    return bytes;
}

} // namespace

// Names that differ only in case count as equal keys, so "Logo" finds "LOGO". Taking views lets
// find() search without building a std::string.
bool MemberTable::NameLess::operator()(std::string_view a, std::string_view b) const {
    return String::compareIgnoreCase(a, b) < 0;
}

bool MemberTable::addMember(const Datum& member) {
    Member* m = memberOf(member);
    if (m == nullptr) return false;
    // A taken key ends the call before the name map is touched, so a refused member cannot be
    // reached by name either.
    if (!byNumber_.try_emplace(Member::keyOf(m->number(), m->castLib()), member).second) return false;
    // The result is ignored on purpose: when the name is taken, its first holder keeps it and this
    // member is reachable by number only.
    byName_.try_emplace(std::string(m->name().view()), member);
    return true;
}

Datum MemberTable::findMember(int32_t number, int32_t castLib) const {
    const auto found = byNumber_.find(Member::keyOf(number, castLib));
    return found != byNumber_.end() ? found->second : Datum();
}

Datum MemberTable::resolveMember(const Datum& value) const {
    if (isNumber(value)) return findMember(value.toInteger(), 1);
    if (value.typeCode() == sym::kString) {
        const auto found = byName_.find(textOf(value));
        if (found == byName_.end() || memberOf(found->second) == nullptr) return Datum();
        return found->second;
    }
    if (memberOf(value) != nullptr) return value;
    return Datum();
}

Datum MemberTable::memberByNumber(int32_t number, int32_t castLib) const {
    Datum found = findMember(number, castLib);
    // The empty member carries the number asked for, and each miss makes another object.
    return found.isVoid() ? newEmptyMember(number, castLib) : found;
}

Datum MemberTable::memberByName(std::string_view name) const {
    const auto found = byName_.find(name);
    if (found == byName_.end()) return newEmptyMember(-1, 1);
    return memberOf(found->second) != nullptr ? found->second : Datum();
}

Datum MemberTable::member(const Datum& x) const {
    if (isNumber(x)) return memberByNumber(x.toInteger(), 1);
    if (x.typeCode() == sym::kString) return memberByName(textOf(x));
    if (x.typeCode() == sym::kSprite) {
        CastHost* host = castHost();
        if (host == nullptr) return newEmptyMember(-1, 1);
        return memberByNumber(host->spriteChannel(x), 1);
    }
    if (memberOf(x) != nullptr) return x;
    return newEmptyMember(-1, 1);
}

Datum MemberTable::member(const Datum& x, const Datum& castLib) const {
    if (isNumber(castLib)) {
        if (isNumber(x)) return memberByNumber(x.toInteger(), castLib.toInteger());
        if (x.typeCode() != sym::kString) return Datum();
    } else if (castLib.typeCode() != sym::kString) {
        return Datum();
    }
    // The name map spans all casts, so castLib does not narrow the search here: a name asked for
    // in castLib 3 may answer a member of castLib 1.
    Datum found = resolveMember(x);
    return found.isVoid() ? newEmptyMember(-1, 1) : found;
}

void MemberTable::removeName(const String& name, const Member& member) {
    const auto found = byName_.find(name.view());
    // Another member entered under the same name keeps its entry.
    if (found != byName_.end() && found->second.object() == &member) byName_.erase(found);
}

bool MemberTable::addName(const String& name, Member& member) {
    return byName_.try_emplace(std::string(name.view()), Datum(&member, values::shareRef)).second;
}

// Each round scans the whole table for one victim. With 100 bytes wanted and members of 60, 80 and
// 50 bytes, oldest use first, the first two go (60, then 140) and the third stays. Members never
// used carry a very low last use and so go early.
void MemberTable::purgeMembers(int64_t bytesWanted) {
    if (bytesWanted < 1) return;
    int64_t released = 0;
    while (released < bytesWanted) {
        Member* candidate = nullptr;
        int64_t candidateSize = 0;
        for (const auto& entry : byNumber_) {
            Member* m = memberOf(entry.second);
            // An unforced unload would leave a modified member's media in place, and media in use
            // is being read by the code that holds it.
            if (m == nullptr || !m->loaded() || m->modified() || m->inUse()) continue;
            const int64_t size = bytesFreedByUnload(*m);
            // Unloading this one would bring the total no nearer to the goal.
            if (size == 0) continue;
            // Strictly less, so among equal last uses the lowest key wins.
            if (candidate == nullptr || m->lastUse() < candidate->lastUse()) {
                candidate = m;
                candidateSize = size;
            }
        }
        if (candidate == nullptr) return;
        // Counts the size measured during the scan, because after unload() there is nothing left
        // to measure.
        released += candidateSize;
        candidate->unload(false);
        // A member that would not go would be chosen again and again.
        if (candidate->loaded()) return;
    }
}

void MemberTable::unloadAll(bool force) {
    // Only media goes; the entries stay, so lookups still find the members afterwards.
    for (const auto& entry : byNumber_)
        if (Member* m = memberOf(entry.second)) m->unload(force);
}

void MemberTable::forEach(const std::function<void(Member&)>& visit) const {
    for (const auto& entry : byNumber_)
        if (Member* m = memberOf(entry.second)) visit(*m);
}

} // namespace kestrel::cast
