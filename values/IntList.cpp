/*
 * Implements a list of bare 32-bit integers that follows the rules of general values. Arithmetic
 * wraps each item in a Datum, applies the general operation and converts the result back to an
 * integer. The sorted flag steers insertion and search: sort() sets it, add() and findPosNear()
 * read it, and setAt(), addAt() and append() clear it. Script calls enter through call(), which
 * passes them to the method table.
 */
#include "values/IntList.h"

#include <algorithm>
#include <cstdio>

#include "values/CollectionRules.h"
#include "values/List.h"
#include "values/ListMethods.h"
#include "values/String.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

Datum makeIntList(std::vector<int32_t> items) { return Datum(new IntList(std::move(items)), adoptRef); }

String IntList::toString() {
    String text("[");
    char number[16];
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) text.append(", ");
        const int length = std::snprintf(number, sizeof number, "%d", items_[i]);
        text.append(std::string_view(number, static_cast<std::size_t>(length)));
    }
    text.append("]");
    return text;
}

ObjectBase* IntList::duplicate() {
    // The flag travels with the items, so add() on the copy goes on inserting in order.
    auto* copy = new IntList(items_);
    copy->sorted_ = sorted_;
    return copy;
}

int IntList::compare(const Datum& other, int /*mode*/) {
    if (!detail::isSequence(other.typeCode())) return kIncomparable;
    return detail::compareItems(
        count(), [this](int32_t i) { return Datum(items_[static_cast<std::size_t>(i - 1)]); }, other, 0, itemAt);
}

Datum IntList::arithmetic(int32_t op, const Datum& other) {
    const int32_t type = other.typeCode();
    std::vector<int32_t> results;
    if (detail::isSequence(type) || type == sym::kPropList) {
        const int32_t n = std::min(count(), other.object()->count());
        // count() is signed; a negative one cast to size_t would ask for an enormous reserve.
        results.reserve(static_cast<std::size_t>(std::max(n, 0)));
        for (int32_t i = 1; i <= n; ++i) {
            const Datum right = type == sym::kPropList ? detail::propListValueAt(other, i) : itemAt(other, i);
            const Datum item(items_[static_cast<std::size_t>(i - 1)]);
            results.push_back(item.object()->arithmetic(op, right).toInteger());
        }
    } else {
        results.reserve(items_.size());
        for (const int32_t value : items_) {
            const Datum item(value);
            results.push_back(item.object()->arithmetic(op, other).toInteger());
        }
    }
    return makeIntList(std::move(results));
}

// Keeps the scalar on the left, which matters for subtract, divide and mod: 10 - [1, 2] gives [9,
// 8].
Datum IntList::arithmeticWithScalarLeft(int32_t op, const Datum& left) {
    std::vector<int32_t> results;
    results.reserve(items_.size());
    for (const int32_t value : items_)
        results.push_back(left.object()->arithmetic(op, Datum(value)).toInteger());
    return makeIntList(std::move(results));
}

Datum IntList::getProp(int32_t propId) {
    if (propId == sym::kCount) return Datum(count());
    if (propId == sym::kIlk) return symbolValue(sym::kList);
    return Datum();
}

int32_t IntList::getAt(int32_t index) {
    if (index < 1 || index > count()) return 0;
    return items_[static_cast<std::size_t>(index - 1)];
}

void IntList::setAt(int32_t index, int32_t value) {
    // Cleared before the range checks, so even an index below 1, which changes no item, ends
    // sorted inserts.
    sorted_ = false;
    if (index < 1) return;
    if (index > count()) return detail::putBeyondEnd(items_, index, value, 0);
    items_[static_cast<std::size_t>(index - 1)] = value;
}

IntList& IntList::add(int32_t value) {
    if (sorted_) {
        // Stops at the first greater item, so a value lands after its equals: 3 added to [1, 3, 5]
        // becomes item 3, and the order holds without another sort.
        const auto before = std::find_if(items_.begin(), items_.end(), [&](int32_t item) { return value < item; });
        items_.insert(before, value);
    } else {
        items_.push_back(value);
    }
    return *this;
}

void IntList::addAt(int32_t index, int32_t value) {
    sorted_ = false;
    if (index < 1) return;
    if (index > count()) return detail::putBeyondEnd(items_, index, value, 0);
    items_.insert(items_.begin() + (index - 1), value);
}

void IntList::append(int32_t value) {
    items_.push_back(value);
    sorted_ = false;
}

void IntList::sort() {
    std::sort(items_.begin(), items_.end());
    sorted_ = true;
}

void IntList::deleteAt(int32_t index) {
    // Removing an item cannot disturb the order of the rest, so the sorted flag stays as it is.
    if (index >= 1 && index <= count()) items_.erase(items_.begin() + (index - 1));
}

// Returns the first match, scanning from the front. Void compares as 0 here and therefore finds
// the first 0 item.
int32_t IntList::findPos(const Datum& value) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Each item compares as an integer value would.
        if (IntegerObject::compareOf(items_[i], value) == 0) return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

int32_t IntList::findPosNear(const Datum& value) const {
    if (!sorted_) return findPos(value);
    // In a sorted [10, 20, 30], 15 gives position 2 and 35 gives 4, one past the end. The value is
    // converted once up front, so a float 15.5 searches as 16.
    const int32_t wanted = value.toInteger();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] >= wanted) return static_cast<int32_t>(i) + 1;
    }
    return static_cast<int32_t>(items_.size()) + 1;
}

bool IntList::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool /*flag*/) {
    // Every method answers a value; "result 0", a wrong argument count and an
    // unknown method leave the integer 0.
    result = zeroValue();
    return detail::ListMethods<IntList>::kTable.dispatch(*this, methodId, MethodArgs(argc, args), result);
}

} // namespace kestrel::values
