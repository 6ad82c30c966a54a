/*
 * Keeps key and value pairs in two vectors where the same index in both belongs to one pair, so an
 * insert, erase or swap on one is repeated on the other. Script calls enter through `call`, which
 * stores a default result and lets the method table pick a handler; the handlers turn arguments
 * into keys or 1-based positions and use the list's own operations. A search without a match gives
 * 0, which the operations taking a position treat as outside the list. Once `sort` has set the
 * sorted flag, `addProp`, `lookup` and `findPosNear` rely on the keys standing in ascending order.
 */
#include "values/PropListArray.h"

#include <algorithm>
#include <utility>

#include "values/CollectionRules.h"
#include "values/List.h"
#include "values/MethodTable.h"
#include "values/String.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

namespace {

// The stored item is the receiver, so its own `compare` decides what equality means; only the
// answer 0 counts as a match.
bool equalInMode1(const Datum& item, const Datum& value) { return item.object()->compare(value, 1) == 0; }

int32_t positionNumber(const Datum& value) { return value.toInteger(); }

} // namespace

PropListArray::PropListArray(const Datum* keysAndValues, int32_t count) : ObjectBase(sym::kPropList) {
    // Must come before the casts below: a negative count turned into size_t would be a huge number
    // and `reserve` would throw.
    if (count <= 0) return;
    keys_.reserve(static_cast<std::size_t>(count));
    values_.reserve(static_cast<std::size_t>(count));
    // With count 2 this reads indexes 0 to 3: key 0 with value 1, then key 2 with value 3. Pairs
    // are kept in the order given, repeated keys included, and the list starts unsorted.
    for (int32_t i = 0; i < count; ++i) {
        keys_.push_back(keysAndValues[2 * i]);
        values_.push_back(keysAndValues[2 * i + 1]);
    }
}

Datum makePropListArray() { return Datum(new PropListArray(), adoptRef); }

String PropListArray::toString() {
    if (keys_.empty()) return String("[:]");
    String text("[");
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (i > 0) text.append(", ");
        text.append(keys_[i].toString());
        text.append(": ");
        text.append(values_[i].toString());
    }
    text.append("]");
    return text;
}

// Keys and values both go through `Datum::duplicate`, unlike `arithmetic`, whose result takes the
// same key Datums.
ObjectBase* PropListArray::duplicate() {
    auto* copy = new PropListArray();
    copy->keys_.reserve(keys_.size());
    copy->values_.reserve(values_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        copy->keys_.push_back(keys_[i].duplicate());
        copy->values_.push_back(values_[i].duplicate());
    }
    // The pairs were copied in order, so the flag is as true for the copy as for this list.
    copy->sorted_ = sorted_;
    return copy;
}

int PropListArray::compare(const Datum& other, int /*mode*/) {
    if (other.typeCode() != sym::kPropList) return kIncomparable;
    // The mode passed on is 1 whatever the caller asked for. The other side is read by position
    // through `itemAt`.
    return detail::compareItems(
        count(), [this](int32_t i) { return valueAt(i); }, other, 1, itemAt);
}

Datum PropListArray::arithmetic(int32_t op, const Datum& other) {
    // The same keys (shared) with each value combined with the operand, or with
    // the other property list's value at the same position (void beyond its end).
    auto* result = new PropListArray();
    // Holds the new list from the start, so that an exception while the values are combined does
    // not leak it. The bare pointer above is used just to fill it.
    const Datum resultDatum(result, adoptRef);
    result->keys_ = keys_;
    result->sorted_ = sorted_;
    result->values_.reserve(values_.size());
    const bool pairwise = other.typeCode() == sym::kPropList;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        // The vectors count from 0 and positions from 1, hence the + 1. The result is as long as
        // this list: three values against a list of two combine the third with void, and surplus
        // pairs on the right are ignored.
        const Datum right = pairwise ? detail::propListValueAt(other, static_cast<int32_t>(i) + 1) : other;
        result->values_.push_back(values_[i].object()->arithmetic(op, right));
    }
    return resultDatum;
}

// `count` and `ilk` are answered before the pairs are searched, so a pair stored under either
// symbol is not reached this way. The script method `getProp` goes straight to `lookup` and does
// reach it.
Datum PropListArray::getProp(int32_t propId) {
    if (propId == sym::kCount) return Datum(count());
    if (propId == sym::kIlk) return symbolValue(sym::kPropList);
    return lookup(symbolValue(propId));
}

bool PropListArray::setProp(int32_t propId, const Datum& value) {
    setAProp(symbolValue(propId), value);
    return true;
}

// Scans from the front even when the list is sorted, so among repeated keys the first one is
// found.
int32_t PropListArray::keyPosition(const Datum& key) {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (equalInMode1(keys_[i], key)) return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

Datum PropListArray::valueAt(int32_t position) {
    if (position < 1 || position > count()) return Datum();
    return values_[static_cast<std::size_t>(position - 1)];
}

Datum PropListArray::keyAt(int32_t position) {
    if (position < 1 || position > count()) return Datum();
    return keys_[static_cast<std::size_t>(position - 1)];
}

int32_t PropListArray::valuePosition(const Datum& value) {
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (values_[i].object()->compare(value, 1) == 0) return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

int32_t PropListArray::valuePositionIgnoringCase(const Datum& value) {
    for (std::size_t i = 0; i < values_.size(); ++i) {
        if (values_[i].object()->compare(value, 0) == 0) return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

// Positions outside the list are clamped, so an empty list does no work. Keys 3, 1, 2 become 1, 3,
// 2 after the first outer pass and 1, 2, 3 after the second. Pairs with equal keys can change
// their relative order: in 2, 2, 1 the first 2 is swapped to the end. The sorted flag is left
// alone; the caller sets it.
void PropListArray::sortRange(int32_t first, int32_t last) {
    first = std::max(first, 1);
    last = std::min(last, count());
    for (int32_t i = first; i < last; ++i) {
        for (int32_t j = i + 1; j <= last; ++j) {
            const auto a = static_cast<std::size_t>(i - 1);
            const auto b = static_cast<std::size_t>(j - 1);
            if (keys_[b] < keys_[a]) {
                // Both swaps belong together, or a value would end up under another key.
                std::swap(keys_[a], keys_[b]);
                std::swap(values_[a], values_[b]);
            }
        }
    }
}

void PropListArray::addProp(const Datum& key, const Datum& value) {
    std::size_t at = keys_.size();
    if (sorted_) {
        const auto before = std::find_if(keys_.begin(), keys_.end(), [&](const Datum& k) { return key < k; });
        // The strict < places a new pair after those with an equal key: adding 3 to 1, 3, 5 gives
        // index 2, just before the 5. An index is kept rather than the iterator because it has to
        // serve both vectors.
        at = static_cast<std::size_t>(before - keys_.begin());
    }
    // Copies first: `key` or `value` may be an item of this list.
    Datum keyCopy(key);
    Datum valueCopy(value);
    keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(at), std::move(keyCopy));
    values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(at), std::move(valueCopy));
}

// Takes one of three routes: halving for a sorted list, comparison of ids for a symbol key, and
// the general scan of `keyPosition` for other keys. In a sorted list with repeated keys, the
// halving answers with the equal key it meets first: for three equal keys that is the second.
Datum PropListArray::lookup(const Datum& key) {
    if (sorted_) {
        int32_t low = 1;
        int32_t high = count();
        while (low <= high) {
            // Written this way so that the sum cannot overflow, as low + high could.
            const int32_t mid = low + (high - low) / 2;
            const int result = keys_[static_cast<std::size_t>(mid - 1)].object()->compare(key, 1);
            if (result == 0) return values_[static_cast<std::size_t>(mid - 1)];
            // Here -1 says that the stored key is below the wanted one, so the search goes right;
            // other nonzero results send it left. For 30 among 10, 20, 30, 40 the first middle is
            // position 2, then low becomes 3 and position 3 matches.
            if (result == -1) {
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        return Datum();
    }
    if (key.typeCode() == sym::kSymbol) {
        const int32_t id = static_cast<SymbolObject*>(key.object())->id();
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            const Datum& k = keys_[i];
            // The type code is tested before the cast, so keys of other kinds are passed over
            // without a call to `compare`.
            if (k.typeCode() == sym::kSymbol && static_cast<SymbolObject*>(k.object())->id() == id) return values_[i];
        }
        return Datum();
    }
    const int32_t position = keyPosition(key);
    return position == 0 ? Datum() : values_[static_cast<std::size_t>(position - 1)];
}

// Replacing a value leaves the keys as they are, so a sorted list stays sorted. A new key goes
// through `addProp`, which finds its place.
void PropListArray::setAProp(const Datum& key, const Datum& value) {
    const int32_t position = keyPosition(key);
    if (position == 0) {
        addProp(key, value);
    } else {
        values_[static_cast<std::size_t>(position - 1)] = value;
    }
}

// Unsorted, this is the exact match or count + 1. Sorted, it is the first key not below `key`:
// among 10, 20, 30, the key 20 gives 2, 25 gives 3 and 40 gives 4, one past the end.
int32_t PropListArray::findPosNear(const Datum& key) {
    if (!sorted_) {
        const int32_t position = keyPosition(key);
        return position == 0 ? count() + 1 : position;
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (key <= keys_[i]) return static_cast<int32_t>(i) + 1;
    }
    return count() + 1;
}

void PropListArray::deleteAt(int32_t position) {
    // Ignoring 0 here lets `deleteOne` and `deleteProp` hand over a failed search without a test
    // of their own.
    if (position < 1 || position > count()) return;
    keys_.erase(keys_.begin() + (position - 1));
    values_.erase(values_.begin() + (position - 1));
}

namespace detail {

// The script methods. The list holds the result 1 before it dispatches: the
// methods that answer nothing of their own leave it.
struct PropListArrayMethods {
    static void addProp(PropListArray& list, MethodArgs args, Datum& result) {
        list.addProp(args[0], args[1]);
        result = Datum(&list, shareRef);
    }
    static void deleteAll(PropListArray& list, MethodArgs /*args*/, Datum& /*result*/) {
        // The sorted flag survives, so pairs added later are still inserted in key order.
        list.keys_.clear();
        list.values_.clear();
    }
    static void deleteAt(PropListArray& list, MethodArgs args, Datum& /*result*/) {
        // The argument is converted without asking whether it is a number, unlike in `getAt` and
        // `setAt`, where anything else is a key.
        list.deleteAt(positionNumber(args[0]));
    }
    static void deleteOne(PropListArray& list, MethodArgs args, Datum& /*result*/) {
        list.deleteAt(list.valuePosition(args[0]));
    }
    static void deleteProp(PropListArray& list, MethodArgs args, Datum& /*result*/) {
        list.deleteAt(list.keyPosition(args[0]));
    }
    // Void when no key matches.
    static void findPos(PropListArray& list, MethodArgs args, Datum& result) {
        const int32_t position = list.keyPosition(args[0]);
        result = position == 0 ? Datum() : Datum(position);
    }
    static void findPosNear(PropListArray& list, MethodArgs args, Datum& result) {
        result = Datum(list.findPosNear(args[0]));
    }
    static void getProp(PropListArray& list, MethodArgs args, Datum& result) { result = list.lookup(args[0]); }
    // A number is a position (the integer 0 outside the list); anything else a key.
    static void getAt(PropListArray& list, MethodArgs args, Datum& result) {
        if (!isPositionNumber(args[0])) {
            result = list.lookup(args[0]);
            return;
        }
        const int32_t position = positionNumber(args[0]);
        // The range is tested here because `valueAt` would answer void, while scripts get the
        // integer 0.
        result = position >= 1 && position <= list.count() ? list.valueAt(position) : zeroValue();
    }
    static void getLast(PropListArray& list, MethodArgs /*args*/, Datum& result) {
        // For an empty list this asks for position 0 and so gives void.
        result = list.valueAt(list.count());
    }
    static void getPos(PropListArray& list, MethodArgs args, Datum& result) {
        // No match gives the integer 0, whereas `findPos` turns it into void.
        result = Datum(list.valuePosition(args[0]));
    }
    static void getPropAt(PropListArray& list, MethodArgs args, Datum& result) {
        const int32_t position = positionNumber(args[0]);
        result = position >= 1 && position <= list.count() ? list.keyAt(position) : zeroValue();
    }
    // A number is a position (nothing changes outside the list); anything else
    // a key, as setProp.
    static void setAt(PropListArray& list, MethodArgs args, Datum& result) {
        if (!isPositionNumber(args[0])) {
            setProp(list, args, result);
            return;
        }
        const int32_t position = positionNumber(args[0]);
        if (position >= 1 && position <= list.count()) list.values_[static_cast<std::size_t>(position - 1)] = args[1];
    }
    // Void when no key matches.
    static void setProp(PropListArray& list, MethodArgs args, Datum& result) {
        const int32_t position = list.keyPosition(args[0]);
        if (position == 0) {
            result = Datum();
        } else {
            list.values_[static_cast<std::size_t>(position - 1)] = args[1];
        }
    }
    // An absent key is added: the result is then the list.
    static void setAProp(PropListArray& list, MethodArgs args, Datum& result) {
        const int32_t position = list.keyPosition(args[0]);
        if (position == 0) {
            list.addProp(args[0], args[1]);
            result = Datum(&list, shareRef);
        } else {
            list.values_[static_cast<std::size_t>(position - 1)] = args[1];
        }
    }
    static void sort(PropListArray& list, MethodArgs /*args*/, Datum& /*result*/) {
        // `sortRange` does not read the flag, so setting it first is harmless. An empty list
        // becomes a sorted one too.
        list.sorted_ = true;
        list.sortRange(1, list.count());
    }
    // max (kMax) and min over the values, in position order; 1 when empty.
    template <bool kMax> static void extreme(PropListArray& list, MethodArgs /*args*/, Datum& result) {
        result = selectExtreme(list.values_.begin(), list.values_.end(), kMax, oneValue(),
                               [](const Datum& value) -> const Datum& { return value; });
    }

    // Each row holds a method id, the argument count it accepts and its handler. The handlers
    // index `args` without checking, so the count must cover the highest index they read. Some ids
    // share a handler: `getOne` with `getPos`, `getAProp` with `getProp`.
    static constexpr MethodRow<PropListArray> kRows[] = {
        {sym::kAddProp, 2, addProp},
        {sym::kCount, 0, countMethod<PropListArray>},
        {sym::kDeleteAll, 0, deleteAll},
        {sym::kDeleteAt, 1, deleteAt},
        {sym::kDeleteOne, 1, deleteOne},
        {sym::kDeleteProp, 1, deleteProp},
        {sym::kDuplicate, 0, duplicateMethod<PropListArray>},
        {sym::kFindPos, 1, findPos},
        {sym::kFindPosNear, 1, findPosNear},
        {sym::kGetAProp, 1, getProp},
        {sym::kGetAt, 1, getAt},
        {sym::kGetLast, 0, getLast},
        {sym::kGetOne, 1, getPos},
        {sym::kGetPos, 1, getPos},
        {sym::kGetProp, 1, getProp},
        {sym::kGetPropAt, 1, getPropAt},
        {sym::kIlk, kAnyArgCount, ilkMethod<PropListArray, sym::kPropList>},
        {sym::kSetAt, 2, setAt},
        {sym::kSetProp, 2, setProp},
        {sym::kSetAProp, 2, setAProp},
        {sym::kSort, 0, sort},
        {sym::kMax, kAnyArgCount, extreme<true>},
        {sym::kMin, kAnyArgCount, extreme<false>},
    };
    static constexpr MethodTable kTable{kRows};
};

} // namespace detail

bool PropListArray::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool /*flag*/) {
    // A method that stores no value of its own, a wrong argument count and an
    // unknown method answer 1.
    result = oneValue();
    return detail::PropListArrayMethods::kTable.dispatch(*this, methodId, MethodArgs(argc, args), result);
}

} // namespace kestrel::values
