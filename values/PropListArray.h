#pragma once
// PropListArray: the property list (type code sym::kPropList) kept as two
// parallel arrays, keys and values, pair i being (key i, value i). Keys may be
// of any kind and may repeat. `sort` orders the pairs by key and sets the
// sorted flag, after which `addProp` inserts in order and `getProp` searches
// by halving. Comes from the general heap, not the pool.
#include <cstdint>
#include <vector>

#include "values/Datum.h"
#include "values/ObjectBase.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

namespace detail {
struct PropListArrayMethods;
} // namespace detail

class PropListArray final : public ObjectBase {
  public:
    PropListArray() noexcept : ObjectBase(sym::kPropList) {}
    // `count` pairs read from 2 * count Datums: key, value, key, value...
    PropListArray(const Datum* keysAndValues, int32_t count);

    String toString() override;
    ObjectBase* duplicate() override;
    // Another property list of either kind: the longer is greater, then the
    // values pair by pair in position order (mode 1); keys are not compared.
    int compare(const Datum& other, int mode) override;
    Datum arithmetic(int32_t op, const Datum& other) override;
    int32_t count() override { return static_cast<int32_t>(keys_.size()); }
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    // `count`, `ilk`, else the value stored under the symbol of that id.
    Datum getProp(int32_t propId) override;
    // Stores the value under the symbol of that id (setAProp); always handled.
    bool setProp(int32_t propId, const Datum& value) override;

    // The list's own operations, in this order.
    // Position (1-based) of the first key equal to `key` in mode 1; 0 when none.
    virtual int32_t keyPosition(const Datum& key);
    // Value or key at a 1-based position; void outside 1..count.
    virtual Datum valueAt(int32_t position);
    virtual Datum keyAt(int32_t position);
    // Position of the first value equal to `value` in mode 1 (case-sensitive)
    // or mode 0 (strings ignore case); 0 when none.
    virtual int32_t valuePosition(const Datum& value);
    virtual int32_t valuePositionIgnoringCase(const Datum& value);
    // Orders the pairs at positions first..last by key (exchange sort by <).
    virtual void sortRange(int32_t first, int32_t last);

    // Sorted: inserts the pair before the first key that `key` is less than;
    // otherwise appends. Keys may repeat.
    void addProp(const Datum& key, const Datum& value);
    // The value of the first matching key, void when none (see getProp).
    Datum lookup(const Datum& key);
    // Replaces the value of the first key equal to `key`, or adds the pair.
    void setAProp(const Datum& key, const Datum& value);

    const std::vector<Datum>& keys() const { return keys_; }
    const std::vector<Datum>& values() const { return values_; }
    bool isSorted() const { return sorted_; }

  private:
    // The script methods (in the source file).
    friend struct detail::PropListArrayMethods;

    int32_t findPosNear(const Datum& key);
    void deleteAt(int32_t position);

    bool sorted_ = false;
    std::vector<Datum> keys_;
    std::vector<Datum> values_;
};

// A new, empty property list of the array kind.
Datum makePropListArray();

} // namespace kestrel::values
