#pragma once
// List: the linear list (type code sym::kList), a growable array of Datums with
// 1-based positions and a sorted flag. The list owns its item Datums; items are
// shared when put in and copied only by duplicate(). The sorted flag records
// that the last sort left the items in order: `add` keeps it by inserting in
// order, `addAt`, `append` and `setAt` clear it.
#include <cstdint>
#include <vector>

#include "values/Datum.h"
#include "values/ObjectBase.h"
#include "values/ObjectPool.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

namespace detail {
template <class ListClass> struct ListMethods;
} // namespace detail

class List final : public ObjectBase, public PoolAllocated {
  public:
    List() noexcept : ObjectBase(sym::kList) {}
    // The items in the given order, not sorted.
    explicit List(std::vector<Datum> items) noexcept : ObjectBase(sym::kList), items_(std::move(items)) {}
    List(const Datum* items, int32_t count);

    String toString() override;
    ObjectBase* duplicate() override;
    int compare(const Datum& other, int mode) override;
    Datum arithmetic(int32_t op, const Datum& other) override;
    int32_t count() override { return static_cast<int32_t>(items_.size()); }
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    Datum getProp(int32_t propId) override;
    Datum arithmeticWithScalarLeft(int32_t op, const Datum& left) override;

    // The list's own operations, in this order.
    // Item `index` (1-based); void outside 1..count.
    virtual Datum getAt(int32_t index);
    // Replaces item `index`; beyond the end the gap is filled with integer 0
    // items first; below 1 nothing changes. Clears the sorted flag.
    virtual void setAt(int32_t index, const Datum& value);
    // Sorted: inserts before the first item that `value` is less than (mode 0);
    // otherwise appends. Keeps the sorted flag.
    virtual List& add(const Datum& value);
    // Inserts before item `index`; beyond the end fills the gap with integer 0
    // items and puts the value at `index`; below 1 nothing changes. Clears the
    // sorted flag.
    virtual void addAt(int32_t index, const Datum& value);

    // Appends and clears the sorted flag.
    void append(const Datum& value);
    // Removes item `index` when it is in 1..count.
    void deleteAt(int32_t index);
    // Sorts ascending by < (mode 0: strings ignore case; incomparable items
    // count as equal) and sets the sorted flag.
    void sort();

    const std::vector<Datum>& items() const { return items_; }
    bool isSorted() const { return sorted_; }

  private:
    // The script methods (ListMethods.h).
    template <class ListClass> friend struct detail::ListMethods;

    // Position (1-based) of the first item equal to `value` in mode 1; 0 when none.
    int32_t findPos(const Datum& value) const;
    int32_t findPosNear(const Datum& value) const;

    std::vector<Datum> items_;
    bool sorted_ = false;
};
static_assert(fitsPoolSlot<List>);

// A new list value holding `items`.
Datum makeList(std::vector<Datum> items);

// Item `index` of any value: a List's getAt(index), otherwise the value's
// `getAt` method called with the integer index.
Datum itemAt(const Datum& value, int32_t index);

} // namespace kestrel::values
