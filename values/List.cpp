/*
 * Implements a list of Datums, whose items may be lists themselves, so text, duplication and
 * arithmetic recurse through the items' own operations. Arithmetic builds a new, unsorted list and
 * leaves its operands alone. The sorted flag ties the editing methods together: sort() sets it,
 * add() keeps it by inserting in order, findPosNear() depends on it, and setAt(), addAt() and
 * append() clear it. Other value classes are read through itemAt(), which hides how they store
 * their items.
 */
#include "values/List.h"

#include <algorithm>
#include <utility>

#include "values/CollectionRules.h"
#include "values/ListMethods.h"
#include "values/String.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

namespace {

// Bottom-up merge sort by `a < b`. Unlike the library sorts it needs no strict
// weak ordering: values that cannot be compared (every ordering operator false)
// make the order of the result arbitrary, never an access outside the items.
void mergeSort(std::vector<Datum>& items) {
    const std::size_t n = items.size();
    if (n < 2) return;
    std::vector<Datum> buffer(n);
    std::vector<Datum>* from = &items;
    std::vector<Datum>* to = &buffer;
    // Before each pass `from` holds sorted runs of `width` items, and the pass merges neighbouring
    // pairs into `to`. Five items take three passes, with widths 1, 2 and 4.
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t start = 0; start < n; start += 2 * width) {
            // Both bounds stop at n, so a last run without a partner has middle == end and is
            // moved across unchanged.
            const std::size_t middle = std::min(start + width, n);
            const std::size_t end = std::min(start + 2 * width, n);
            std::size_t left = start;
            std::size_t right = middle;
            std::size_t out = start;
            while (left < middle && right < end) {
                // Take from the right only when it is strictly less: equal items keep their order.
                if ((*from)[right] < (*from)[left]) {
                    (*to)[out++] = std::move((*from)[right++]);
                } else {
                    (*to)[out++] = std::move((*from)[left++]);
                }
            }
            // One run is used up by now. The rest of the other must still move across, or those
            // slots would keep stale Datums from the buffer.
            while (left < middle)
                (*to)[out++] = std::move((*from)[left++]);
            while (right < end)
                (*to)[out++] = std::move((*from)[right++]);
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result lies in the buffer: two items take one pass and are
    // moved back, three take two passes and already sit in `items`.
    if (from != &items) items = std::move(*from);
}

// Mode 1 respects case, so a search for "a" passes over "A", although operator== would call them
// equal.
bool equalInMode1(const Datum& item, const Datum& value) { return item.object()->compare(value, 1) == 0; }

} // namespace

List::List(const Datum* items, int32_t count) : ObjectBase(sym::kList) {
    // With a count of zero or less the pointer is not read, so it may be null then. Otherwise the
    // Datums are copied and share their objects.
    if (count > 0) items_.assign(items, items + count);
}

Datum makeList(std::vector<Datum> items) { return Datum(new List(std::move(items)), adoptRef); }

Datum itemAt(const Datum& value, int32_t index) {
    // A List is read directly, which saves the method call and its argument array.
    if (value.typeCode() == sym::kList) return static_cast<List*>(value.object())->getAt(index);
    return value.callv(sym::kGetAt, {Datum(index)});
}

String List::toString() {
    String text("[");
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) text.append(", ");
        text.append(items_[i].toString());
    }
    text.append("]");
    return text;
}

ObjectBase* List::duplicate() {
    auto* copy = new List();
    copy->items_.reserve(items_.size());
    // Each item is duplicated in turn, so nested lists are copied as well; copying the Datums
    // would leave both lists sharing the same objects.
    for (const Datum& item : items_)
        copy->items_.push_back(item.duplicate());
    copy->sorted_ = sorted_;
    return copy;
}

int List::compare(const Datum& other, int /*mode*/) {
    if (!detail::isSequence(other.typeCode())) return kIncomparable;
    // Items compare in mode 0 whatever the caller's mode: strings ignore case.
    return detail::compareItems(
        count(), [this](int32_t i) { return items_[static_cast<std::size_t>(i - 1)]; }, other, 0, itemAt);
}

// Pairs items up to the shorter operand's length, or applies a single value to each item. An item
// that is a list repeats this on its own items: [1, [2, 3]] + 10 gives [11, [12, 13]].
Datum List::arithmetic(int32_t op, const Datum& other) {
    const int32_t type = other.typeCode();
    std::vector<Datum> results;
    if (detail::isSequence(type) || type == sym::kPropList) {
        const int32_t n = std::min(count(), other.object()->count());
        results.reserve(static_cast<std::size_t>(std::max(n, 0)));
        for (int32_t i = 1; i <= n; ++i) {
            const Datum right = type == sym::kPropList ? detail::propListValueAt(other, i) : itemAt(other, i);
            results.push_back(items_[static_cast<std::size_t>(i - 1)].object()->arithmetic(op, right));
        }
    } else {
        results.reserve(items_.size());
        for (const Datum& item : items_)
            results.push_back(item.object()->arithmetic(op, other));
    }
    return makeList(std::move(results));
}

Datum List::arithmeticWithScalarLeft(int32_t op, const Datum& left) {
    std::vector<Datum> results;
    results.reserve(items_.size());
    // The scalar stays the left operand, so 10 - [1, 2] gives [9, 8] and not [-9, -8].
    for (const Datum& item : items_)
        results.push_back(left.object()->arithmetic(op, item));
    return makeList(std::move(results));
}

Datum List::getProp(int32_t propId) {
    if (propId == sym::kCount) return Datum(count());
    if (propId == sym::kIlk) return symbolValue(sym::kList);
    return Datum();
}

Datum List::getAt(int32_t index) {
    if (index < 1 || index > count()) return Datum();
    return items_[static_cast<std::size_t>(index - 1)];
}

void List::setAt(int32_t index, const Datum& value) {
    // Cleared even when the index is below 1 and no item changes. Setting 9 at position 4 of [5]
    // gives [5, 0, 0, 9].
    sorted_ = false;
    if (index < 1) return;
    if (index > count()) return detail::putBeyondEnd(items_, index, value, zeroValue());
    items_[static_cast<std::size_t>(index - 1)] = value;
}

List& List::add(const Datum& value) {
    if (sorted_) {
        // An equal value goes in after its equals. One that cannot be compared with the items is
        // never less than them and ends up last.
        const auto before = std::find_if(items_.begin(), items_.end(), [&](const Datum& item) { return value < item; });
        items_.insert(before, value);
    } else {
        items_.push_back(value);
    }
    return *this;
}

void List::addAt(int32_t index, const Datum& value) {
    sorted_ = false;
    if (index < 1) return;
    if (index > count()) return detail::putBeyondEnd(items_, index, value, zeroValue());
    items_.insert(items_.begin() + (index - 1), value);
}

void List::append(const Datum& value) {
    items_.push_back(value);
    sorted_ = false;
}

void List::deleteAt(int32_t index) {
    // The remaining items keep their relative order, so the sorted flag can stay set.
    if (index >= 1 && index <= count()) items_.erase(items_.begin() + (index - 1));
}

void List::sort() {
    mergeSort(items_);
    sorted_ = true;
}

int32_t List::findPos(const Datum& value) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (equalInMode1(items_[i], value)) return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

int32_t List::findPosNear(const Datum& value) const {
    // Without the sorted flag only an exact match counts, and 0 means none. With it, [10, 20, 30]
    // gives 2 for 20, 3 for 25 and 4, one past the end, for 40.
    if (!sorted_) return findPos(value);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (value <= items_[i]) return static_cast<int32_t>(i) + 1;
    }
    return static_cast<int32_t>(items_.size()) + 1;
}

bool List::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool /*flag*/) {
    // Every method answers a value; "result 0", a wrong argument count and an
    // unknown method leave the integer 0.
    result = zeroValue();
    // ListMethods is a friend of this class, so the methods in its table can use the private
    // searches findPos() and findPosNear().
    return detail::ListMethods<List>::kTable.dispatch(*this, methodId, MethodArgs(argc, args), result);
}

} // namespace kestrel::values
