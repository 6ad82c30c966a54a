#pragma once
// PropListMap: the property list (type code sym::kPropList) kept as an ordered
// map from symbol id to value. Keys are symbols only, one entry per id, and
// positions count in ascending id order. Methods that need positions of keys
// or another order (deleteAt, findPos, sort...) have no effect here.
#include <cstdint>
#include <map>

#include "values/Datum.h"
#include "values/ObjectBase.h"
#include "values/ObjectPool.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

namespace detail {
struct PropListMapMethods;
} // namespace detail

class PropListMap final : public ObjectBase, public PoolAllocated {
  public:
    PropListMap() noexcept : ObjectBase(sym::kPropList) {}
    // `count` pairs read from 2 * count Datums; pairs whose key is not a symbol
    // are left out, and a later pair replaces an earlier one with the same id.
    PropListMap(const Datum* keysAndValues, int32_t count);

    String toString() override;
    ObjectBase* duplicate() override;
    // As PropListArray: counts, then values in id order against the other's
    // values by position (mode 1).
    int compare(const Datum& other, int mode) override;
    // Always void.
    Datum arithmetic(int32_t op, const Datum& other) override;
    int32_t count() override { return static_cast<int32_t>(entries_.size()); }
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    // `count`, `ilk`, else the value stored under that id (void when absent).
    Datum getProp(int32_t propId) override;
    // Stores the value under that id; always handled.
    bool setProp(int32_t propId, const Datum& value) override;

    // The list's own operation: the value at a 1-based position in id order;
    // void outside 1..count.
    virtual Datum valueAt(int32_t position);

    // Stores `value` under the id of a symbol `key`; other keys are ignored.
    void addProp(const Datum& key, const Datum& value);
    // The value under `id`; void when absent.
    Datum valueOf(int32_t id) const;

    const std::map<int32_t, Datum>& entries() const { return entries_; }

  private:
    // The script methods (in the source file).
    friend struct detail::PropListMapMethods;

    std::map<int32_t, Datum> entries_;
};
static_assert(fitsPoolSlot<PropListMap>);

// A new, empty property list of the map kind.
Datum makePropListMap();

} // namespace kestrel::values
