/*
 * Supplies what all cast members have in common: identity, the calls and properties that scripts
 * use, renaming, and heap allocation. Bringing media in, dropping it and measuring it are left to
 * the virtual load(), unload() and memorySize() of each kind. Renaming and redrawing go through
 * castHost(); where there is no host, only the member's own fields change.
 */
#include "cast/Member.h"

#include <cstdlib>

#include "cast/MemberTable.h"
#include "platform/FaultInjection.h"
#include "values/SymbolObject.h"

namespace kestrel::cast {

namespace sym = values::sym;

Member::Member(int32_t number, int32_t castLib, const String& name)
    : ObjectBase(sym::kMember), type_(sym::kEmpty), castLib_(castLib), number_(number), name_(name) {}

Member::~Member() = default;

int32_t Member::keyOf(int32_t number, int32_t castLib) {
    // Worked in unsigned numbers because the product may wrap, which signed arithmetic does not
    // allow. Member 3 of castLib 1 gets key 3, and member 3 of castLib 2 gets 65539.
    const uint32_t high = (static_cast<uint32_t>(castLib) - 1u) * 65536u;
    return static_cast<int32_t>(high + static_cast<uint32_t>(number));
}

void* Member::operator new(std::size_t size) {
    // As the global operator new: the new handler runs until memory is found
    // or it ends the program.
    for (;;) {
        if (void* member = std::malloc(size)) return member;
        const std::new_handler handler = std::get_new_handler();
        // With no handler nothing could free memory, so a retry would be pointless. Callers of
        // plain new therefore never see null.
        if (handler == nullptr) std::abort();
        handler();
    }
}

void* Member::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Being noexcept, this form may answer null; the new expression then skips the constructor and
    // yields null itself.
    if (platform::injectedFailure(platform::FaultSite::MemberCreation)) return nullptr;
    return std::malloc(size);
}

// Both forms of new take their memory from malloc, so free is the one matching release.
void Member::operator delete(void* member) noexcept { std::free(member); }

String Member::toString() {
    String text;
    text.format("(member %d of castLib %d)", number_, castLib_);
    return text;
}

values::ObjectBase* Member::duplicate() {
    addRef();
    return this;
}

int Member::compare(const Datum& other, int /*mode*/) {
    if (other.object() == this) return 0;
    const Member* member = memberOf(other);
    // Two objects can stand for one member: each failed lookup of number 7 makes a fresh empty
    // member, and these compare equal.
    if (member != nullptr && member->castLib_ == castLib_ && member->number_ == number_) return 0;
    return kIncomparable;
}

bool Member::call(int32_t methodId, int /*argc*/, Datum& result, Datum* const* /*args*/, bool /*flag*/) {
    switch (methodId) {
    case sym::kIlk:
        result = values::symbolValue(sym::kMember);
        return true;
    case sym::kPreload:
        result = Datum(load() ? 1 : 0);
        return true;
    case sym::kUnload:
        // Unforced, so a modified member keeps its media although the script still reads 1.
        result = Datum(unload(false) ? 1 : 0);
        return true;
    default:
        return false;
    }
}

Datum Member::getProp(int32_t propId) {
    switch (propId) {
    case sym::kName:
        return Datum(name_);
    case sym::kCastLibNum:
        return Datum(castLib_);
    case sym::kMemberNum:
        return Datum(number_);
    case sym::kNumber:
        if (castLib_ == 1) return Datum(number_);
        // This is not the table key: member 3 of castLib 2 reads 131075 here, while keyOf() gives
        // 65539.
        return Datum(static_cast<int32_t>(static_cast<uint32_t>(number_) + static_cast<uint32_t>(castLib_) * 65536u));
    case sym::kIlk:
        return values::symbolValue(sym::kMember);
    case sym::kType:
        return values::symbolValue(type_);
    case sym::kLoaded:
        return Datum(loaded_ ? 1 : 0);
    case sym::kModified:
        return Datum(modified_ ? 1 : 0);
    case sym::kSize: {
        const int64_t size = memorySize();
        // Scripts get a 32-bit integer, so a larger size is held at the maximum instead of
        // wrapping negative.
        return Datum(static_cast<int32_t>(size > INT32_MAX ? INT32_MAX : size));
    }
    default:
        return Datum();
    }
}

bool Member::setProp(int32_t propId, const Datum& value) {
    switch (propId) {
    case sym::kName: {
        if (value.typeCode() != sym::kString) return false;
        const String newName = *static_cast<String*>(value.object());
        CastHost* host = castHost();
        if (host == nullptr) {
            name_ = newName;
            return true;
        }
        // Only members of the table are named in it; an empty member that a
        // lookup made is renamed without entering it.
        MemberTable& table = host->memberTable();
        const bool entered = table.findMember(number_, castLib_).object() == this;
        // The old entry must go before name_ changes, since it is found by the old name. Removing
        // first also frees the name for a change of case only, such as "logo" to "Logo".
        if (entered) table.removeName(name_, *this);
        name_ = newName;
        // If another member holds the new name, this one still takes it but is not found by it.
        if (entered) table.addName(name_, *this);
        return true;
    }
    case sym::kModified:
        // Only ever set: a member's changed media is not taken back by script.
        if (value.isInteger()) {
            // Zero marks the member too. From here on purgeMembers() passes it over, so its media
            // stays in memory until a forced unload.
            modified_ = true;
            refreshSprites();
        }
        return true;
    default:
        return false;
    }
}

void Member::refreshSprites() {
    if (CastHost* host = castHost()) host->memberChanged(*this);
}

Datum Member::spriteOfKind(SpriteKind kind, const Datum& spanHolder) {
    CastHost* host = castHost();
    return host != nullptr ? host->createSprite(kind, *this, spanHolder) : Datum();
}

Member* memberOf(const Datum& value) {
    // The type code is tested before the cast, so callers may pass any value and need only check
    // for null.
    return value.typeCode() == sym::kMember ? static_cast<Member*>(value.object()) : nullptr;
}

} // namespace kestrel::cast
