#include "values/PropListMap.h"

#include <iterator>

#include "values/CollectionRules.h"
#include "values/List.h"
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

bool PropListMap::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool /*flag*/) {
    // A method that stores no value of its own, an unknown one and the methods
    // without effect here answer 1.
    result = oneValue();
    switch (methodId) {
    case sym::kAddProp:
        if (argc != 2) return false;
        addProp(*args[0], *args[1]);
        result = Datum(this, shareRef);
        return true;
    case sym::kCount:
        if (argc != 0) return false;
        result = Datum(count());
        return true;
    case sym::kDeleteAll:
        if (argc != 0) return false;
        entries_.clear();
        return true;
    case sym::kDeleteProp:
        if (argc != 1) return false;
        if (isSymbol(*args[0])) entries_.erase(symbolId(*args[0]));
        return true;
    case sym::kDuplicate:
        if (argc != 0) return false;
        result = Datum(duplicate(), adoptRef);
        return true;
    case sym::kFindPos:
    case sym::kFindPosNear:
        if (argc != 1) return false;
        result = Datum();
        return true;
    case sym::kGetAProp:
    case sym::kGetProp:
        if (argc != 1) return false;
        result = isSymbol(*args[0]) ? valueOf(symbolId(*args[0])) : Datum();
        return true;
    case sym::kGetAt:
        if (argc != 1) return false;
        if (detail::isPositionNumber(*args[0])) {
            const int32_t position = args[0]->toInteger();
            result = position >= 1 && position <= count() ? valueAt(position) : zeroValue();
        } else {
            result = isSymbol(*args[0]) ? valueOf(symbolId(*args[0])) : Datum();
        }
        return true;
    case sym::kGetPropAt: {
        if (argc != 1) return false;
        // A position in id order; anything that is not a number addresses none.
        const int32_t position = detail::isPositionNumber(*args[0]) ? args[0]->toInteger() : 0;
        result = position >= 1 && position <= count() ? symbolValue(std::next(entries_.begin(), position - 1)->first)
                                                      : zeroValue();
        return true;
    }
    case sym::kIlk:
        result = symbolValue(sym::kPropList);
        return true;
    case sym::kSetProp: {
        if (argc != 2) return false;
        const auto found = isSymbol(*args[0]) ? entries_.find(symbolId(*args[0])) : entries_.end();
        if (found == entries_.end()) {
            result = Datum();
        } else {
            found->second = *args[1];
        }
        return true;
    }
    case sym::kSetAProp:
        if (argc != 2) return false;
        addProp(*args[0], *args[1]);
        return true;
    case sym::kDeleteAt:
    case sym::kDeleteOne:
    case sym::kGetOne:
    case sym::kGetPos:
        if (argc != 1) return false;
        return true;
    case sym::kGetLast:
    case sym::kSort:
        if (argc != 0) return false;
        return true;
    case sym::kSetAt:
        if (argc != 2) return false;
        return true;
    case sym::kMax:
    case sym::kMin:
        result = detail::selectExtreme(entries_.begin(), entries_.end(), methodId == sym::kMax, oneValue(),
                                       [](const auto& entry) -> const Datum& { return entry.second; });
        return true;
    default:
        return false;
    }
}

} // namespace kestrel::values
