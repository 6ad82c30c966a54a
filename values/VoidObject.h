#pragma once
// The void value (type code sym::kVoid): what a Datum holds when it holds
// nothing. Counts as the integer 0 in arithmetic and in comparison with
// integers, is not comparable with floats, and prints as "<Void>".
#include "values/ObjectBase.h"
#include "values/ObjectPool.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

class VoidObject final : public ObjectBase, public PoolAllocated {
  public:
    constexpr VoidObject() noexcept : ObjectBase(sym::kVoid) {}

    String toString() override;
    ObjectBase* duplicate() override;
    int compare(const Datum& other, int mode) override;
    Datum arithmetic(int32_t op, const Datum& other) override;
    bool isInteger() override { return true; }
    bool isFloat() override { return true; }
    int32_t toInteger() override { return 0; }
    double toFloat() override { return 0.0; }
};
static_assert(fitsPoolSlot<VoidObject>);

namespace detail {
// The shared void object: constant-initialized before any code runs and never
// destroyed, so static Datums may refer to it from start to exit.
union SharedVoid {
    VoidObject object;
    constexpr SharedVoid() noexcept : object() {}
    ~SharedVoid() {}
};
extern SharedVoid sharedVoid;
} // namespace detail

inline ObjectBase* sharedVoidObject() { return &detail::sharedVoid.object; }

} // namespace kestrel::values
