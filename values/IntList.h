#pragma once
// IntList: a list of plain signed 32-bit integers (type code sym::kIntList),
// with the list vocabulary: values put in are converted with toInteger, reads
// outside 1..count give 0, and `ilk` answers `list` as for a List.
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

class IntList final : public ObjectBase, public PoolAllocated {
  public:
    IntList() noexcept : ObjectBase(sym::kIntList) {}
    explicit IntList(std::vector<int32_t> items) noexcept : ObjectBase(sym::kIntList), items_(std::move(items)) {}

    String toString() override;
    ObjectBase* duplicate() override;
    int compare(const Datum& other, int mode) override;
    Datum arithmetic(int32_t op, const Datum& other) override;
    int32_t count() override { return static_cast<int32_t>(items_.size()); }
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    Datum getProp(int32_t propId) override;
    Datum arithmeticWithScalarLeft(int32_t op, const Datum& left) override;

    // The list's own operations, in this order (as List's, with integers).
    // Item `index` (1-based); 0 outside 1..count.
    virtual int32_t getAt(int32_t index);
    virtual void setAt(int32_t index, int32_t value);
    virtual IntList& add(int32_t value);
    virtual void addAt(int32_t index, int32_t value);

    // Appends and clears the sorted flag.
    void append(int32_t value);
    // Sorts ascending and sets the sorted flag.
    void sort();

    const std::vector<int32_t>& items() const { return items_; }
    bool isSorted() const { return sorted_; }

  private:
    // The script methods (ListMethods.h).
    template <class ListClass> friend struct detail::ListMethods;

    int32_t findPos(const Datum& value) const;
    int32_t findPosNear(const Datum& value) const;
    void deleteAt(int32_t index);

    std::vector<int32_t> items_;
    bool sorted_ = false;
};
static_assert(fitsPoolSlot<IntList>);

// A new intList value holding `items`.
Datum makeIntList(std::vector<int32_t> items);

} // namespace kestrel::values
