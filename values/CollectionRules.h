#pragma once
// Rules shared by the collection and geometry classes (internal): which values
// count as sequences, reading an item of any of them, the element-by-element
// comparison, and the max/min selection.
#include <cstddef>
#include <cstdint>

#include "values/Datum.h"
#include "values/SymbolIds.h"

namespace kestrel::values::detail {

// Points, lists, rects and intLists: values whose items are read by position.
inline bool isSequence(int32_t typeCode) {
    return typeCode == sym::kPoint || typeCode == sym::kList || typeCode == sym::kRect || typeCode == sym::kIntList;
}

// setAt and addAt fill a gap with zeros up to this many items at most: a
// position beyond changes nothing and writes an alert (gapFits answers false).
inline constexpr int32_t kMaxGapFill = 16 * 1024 * 1024;
bool gapFits(int32_t index);

// Puts `value` at position `index` (1-based, beyond the end of `items`), the
// gap before it filled with `filler`; nothing changes when the gap does not fit.
template <class Items, class Item>
void putBeyondEnd(Items& items, int32_t index, const Item& value, const typename Items::value_type& filler) {
    if (!gapFits(index)) return;
    items.resize(static_cast<std::size_t>(index - 1), filler);
    items.push_back(value);
}

// A number that addresses a position: an integer or a float Datum.
inline bool isPositionNumber(const Datum& value) {
    return value.typeCode() == sym::kInteger || value.typeCode() == sym::kFloat;
}

// The value at a 1-based position of a property list of either kind, in
// position order (id order for the map kind); void outside 1..count or when
// `list` is not a property list.
Datum propListValueAt(const Datum& list, int32_t position);

// Compares `count` items, read by `itemOf(i)` (i = 1..count), with the items of
// `other` (a sequence for lists, points and rects, a property list for property
// lists, read by `otherItemOf(other, i)`): a longer or shorter `other` decides
// first (the longer one is greater), then the first item pair that is not
// equal in `mode`.
template <class ItemOf, class OtherItemOf>
int compareItems(int32_t count, ItemOf itemOf, const Datum& other, int mode, OtherItemOf otherItemOf) {
    const int32_t otherCount = other.object()->count();
    if (count != otherCount) return count > otherCount ? 1 : -1;
    for (int32_t i = 1; i <= count; ++i) {
        const Datum mine = itemOf(i);
        const int result = mine.object()->compare(otherItemOf(other, i), mode);
        if (result != 0) return result;
    }
    return 0;
}

// The first of the values that no later one is greater than (`max`) or less
// than (min): the running choice changes only for a strictly greater (smaller)
// value. `fallback` when there are none. `datumOf` reads the Datum an iterator
// points at.
template <class Iterator, class DatumOf>
Datum selectExtreme(Iterator begin, Iterator end, bool max, const Datum& fallback, DatumOf datumOf) {
    if (begin == end) return fallback;
    Iterator best = begin;
    for (Iterator it = begin; ++it != end;) {
        if (max ? datumOf(*it) > datumOf(*best) : datumOf(*it) < datumOf(*best)) best = it;
    }
    return datumOf(*best);
}

} // namespace kestrel::values::detail
