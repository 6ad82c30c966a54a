#include "values/PropListMap.h"

#include <iterator>

#include "values/CollectionRules.h"
#include "values/List.h"
#include "values/MethodTable.h"
#include "values/String.h"
#include "values/SymbolObject.h"
#include "values/SymbolTable.h"

namespace kestrel::values {

namespace {

bool isSymbol(const Datum& value) { return value.typeCode() == sym::kSymbol; }
int32_t symbolId(const Datum& value) { return static_cast<SymbolObject*>(value.object())->id(); }

} // namespace

PropListMap::PropListMap(const Datum* keysAndValues, int32_t count) : ObjectBase(sym::kPropList) {
    for (int32_t i = 0; i < count; ++i)
        addProp(keysAndValues[2 * i], keysAndValues[2 * i + 1]);
}

Datum makePropListMap() { return Datum(new PropListMap(), adoptRef); }

String PropListMap::toString() {
    if (entries_.empty()) return String("[:]");
    String text("[");
    bool first = true;
    for (const auto& [id, value] : entries_) {
        if (!first) text.append(", ");
        first = false;
        text.append("#");
        text.append(symbolTable().nameOfId(id));
        text.append(": ");
        text.append(value.toString());
    }
    text.append("]");
    return text;
}

ObjectBase* PropListMap::duplicate() {
    auto* copy = new PropListMap();
    for (const auto& [id, value] : entries_)
        copy->entries_.emplace_hint(copy->entries_.end(), id, value.duplicate());
    return copy;
}

int PropListMap::compare(const Datum& other, int /*mode*/) {
    if (other.typeCode() != sym::kPropList) return kIncomparable;
    // Walks the entries once instead of seeking each position from the start.
    auto entry = entries_.begin();
    return detail::compareItems(
        count(), [&entry](int32_t) { return (entry++)->second; }, other, 1, itemAt);
}

Datum PropListMap::arithmetic(int32_t /*op*/, const Datum& /*other*/) { return Datum(); }

Datum PropListMap::getProp(int32_t propId) {
    if (propId == sym::kCount) return Datum(count());
    if (propId == sym::kIlk) return symbolValue(sym::kPropList);
    return valueOf(propId);
}

bool PropListMap::setProp(int32_t propId, const Datum& value) {
    entries_.insert_or_assign(propId, value);
    return true;
}

Datum PropListMap::valueAt(int32_t position) {
    if (position < 1 || position > count()) return Datum();
    return std::next(entries_.begin(), position - 1)->second;
}

void PropListMap::addProp(const Datum& key, const Datum& value) {
    if (isSymbol(key)) entries_.insert_or_assign(symbolId(key), value);
}

Datum PropListMap::valueOf(int32_t id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? Datum() : found->second;
}

namespace detail {

// The script methods. The list holds the result 1 before it dispatches: the
// methods that answer nothing of their own, and those without effect here,
// leave it.
struct PropListMapMethods {
    static void addProp(PropListMap& list, MethodArgs args, Datum& result) {
        list.addProp(args[0], args[1]);
        result = Datum(&list, shareRef);
    }
    static void deleteAll(PropListMap& list, MethodArgs /*args*/, Datum& /*result*/) { list.entries_.clear(); }
    static void deleteProp(PropListMap& list, MethodArgs args, Datum& /*result*/) {
        if (isSymbol(args[0])) list.entries_.erase(symbolId(args[0]));
    }
    // The entries have no positions of keys to find: void.
    static void findPos(PropListMap& /*list*/, MethodArgs /*args*/, Datum& result) { result = Datum(); }
    // The value under a symbol; void for anything else.
    static void getProp(PropListMap& list, MethodArgs args, Datum& result) { result = valueOfKey(list, args[0]); }
    // A number is a position in id order (the integer 0 outside); anything else a key.
    static void getAt(PropListMap& list, MethodArgs args, Datum& result) {
        if (!isPositionNumber(args[0])) {
            result = valueOfKey(list, args[0]);
            return;
        }
        const int32_t position = args[0].toInteger();
        result = position >= 1 && position <= list.count() ? list.valueAt(position) : zeroValue();
    }
    // The key at a position in id order; anything that is not a number addresses none.
    static void getPropAt(PropListMap& list, MethodArgs args, Datum& result) {
        const int32_t position = isPositionNumber(args[0]) ? args[0].toInteger() : 0;
        result = position >= 1 && position <= list.count()
                     ? symbolValue(std::next(list.entries_.begin(), position - 1)->first)
                     : zeroValue();
    }
    // Only a key that is present: its value is replaced; void otherwise.
    static void setProp(PropListMap& list, MethodArgs args, Datum& result) {
        const auto found = isSymbol(args[0]) ? list.entries_.find(symbolId(args[0])) : list.entries_.end();
        if (found == list.entries_.end()) {
            result = Datum();
        } else {
            found->second = args[1];
        }
    }
    static void setAProp(PropListMap& list, MethodArgs args, Datum& /*result*/) { list.addProp(args[0], args[1]); }
    static void noEffect(PropListMap& /*list*/, MethodArgs /*args*/, Datum& /*result*/) {}
    // max (kMax) and min over the values, in id order; 1 when empty.
    template <bool kMax> static void extreme(PropListMap& list, MethodArgs /*args*/, Datum& result) {
        result = selectExtreme(list.entries_.begin(), list.entries_.end(), kMax, oneValue(),
                               [](const auto& entry) -> const Datum& { return entry.second; });
    }
    static Datum valueOfKey(const PropListMap& list, const Datum& key) {
        return isSymbol(key) ? list.valueOf(symbolId(key)) : Datum();
    }

    static constexpr MethodRow<PropListMap> kRows[] = {
        {sym::kAddProp, 2, addProp},
        {sym::kCount, 0, countMethod<PropListMap>},
        {sym::kDeleteAll, 0, deleteAll},
        {sym::kDeleteAt, 1, noEffect},
        {sym::kDeleteOne, 1, noEffect},
        {sym::kDeleteProp, 1, deleteProp},
        {sym::kDuplicate, 0, duplicateMethod<PropListMap>},
        {sym::kFindPos, 1, findPos},
        {sym::kFindPosNear, 1, findPos},
        {sym::kGetAProp, 1, getProp},
        {sym::kGetAt, 1, getAt},
        {sym::kGetLast, 0, noEffect},
        {sym::kGetOne, 1, noEffect},
        {sym::kGetPos, 1, noEffect},
        {sym::kGetProp, 1, getProp},
        {sym::kGetPropAt, 1, getPropAt},
        {sym::kIlk, kAnyArgCount, ilkMethod<PropListMap, sym::kPropList>},
        {sym::kSetAt, 2, noEffect},
        {sym::kSetProp, 2, setProp},
        {sym::kSetAProp, 2, setAProp},
        {sym::kSort, 0, noEffect},
        {sym::kMax, kAnyArgCount, extreme<true>},
        {sym::kMin, kAnyArgCount, extreme<false>},
    };
    static constexpr MethodTable kTable{kRows};
};

} // namespace detail

bool PropListMap::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool /*flag*/) {
    // A method that stores no value of its own, a wrong argument count and an
    // unknown method answer 1.
    result = oneValue();
    return detail::PropListMapMethods::kTable.dispatch(*this, methodId, MethodArgs(argc, args), result);
}

} // namespace kestrel::values
