#pragma once
// The float value (type code sym::kFloat): an IEEE double. Prints with the
// current float precision, rounds half away from zero when an integer is
// needed, and compares equal within a tolerance of 1e-13.
#include "values/ObjectBase.h"
#include "values/ObjectPool.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

class FloatObject final : public ObjectBase, public PoolAllocated {
  public:
    explicit FloatObject(double value) noexcept : ObjectBase(sym::kFloat), value_(value) {}

    String toString() override;
    ObjectBase* duplicate() override;
    int compare(const Datum& other, int mode) override;
    Datum arithmetic(int32_t op, const Datum& other) override;
    bool isInteger() override { return true; }
    bool isFloat() override { return true; }
    int32_t toInteger() override;
    double toFloat() override { return value_; }

    double value() const { return value_; }

    // The comparison of two numbers as floats: 0 when they are within 1e-13
    // of each other, else -1 or 1; kIncomparable when either is NaN.
    static int compareValues(double x, double y);

    // The string form of `x` at `precision` digits after the point ("%1.*f").
    // Precision is clamped to 0..kMaxPrecision.
    static String format(double x, int precision);
    static constexpr int kMaxPrecision = 100;

  private:
    double value_;
};
static_assert(fitsPoolSlot<FloatObject>);

} // namespace kestrel::values
