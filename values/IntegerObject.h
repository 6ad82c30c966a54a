#pragma once
// The integer value (type code sym::kInteger): a signed 32-bit number with
// wrapping arithmetic, truncating division, and "%d" as its string form.
#include "values/ObjectBase.h"
#include "values/ObjectPool.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

class IntegerObject final : public ObjectBase, public PoolAllocated {
  public:
    explicit IntegerObject(int32_t value) noexcept : ObjectBase(sym::kInteger), value_(value) {}

    String toString() override;
    ObjectBase* duplicate() override;
    int compare(const Datum& other, int mode) override;
    Datum arithmetic(int32_t op, const Datum& other) override;
    bool isInteger() override { return true; }
    bool isFloat() override { return true; }
    int32_t toInteger() override { return value_; }
    double toFloat() override { return value_; }

    int32_t value() const { return value_; }

    // The integer rules with `x` as the left operand; void uses them with 0.
    // `self` is the Datum of the left operand, handed to component-wise classes.
    static Datum arithmeticOf(int32_t x, const Datum& self, int32_t op, const Datum& other);
    static int compareOf(int32_t x, const Datum& other);

  private:
    int32_t value_;
};
static_assert(fitsPoolSlot<IntegerObject>);

} // namespace kestrel::values
