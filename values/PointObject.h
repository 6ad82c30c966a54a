#pragma once
// PointObject: the point value (type code sym::kPoint). An integer point holds
// two 32-bit coordinates; a float point also keeps its coordinates in single
// precision, and its integer pair (what sprites, rect offsets, `map` and
// `inside` read) is the float values rounded: truncate(value + 0.5) when the
// point is built, the value's toInteger when a coordinate is set.
#include <cstdint>

#include "values/Datum.h"
#include "values/Geometry.h"
#include "values/ObjectBase.h"
#include "values/ObjectPool.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

class PointObject final : public ObjectBase, public PoolAllocated {
  public:
    // An integer point.
    explicit PointObject(IntPoint point) noexcept;
    // A float point: each coordinate stored in single precision and rounded
    // into the integer pair.
    explicit PointObject(FloatPoint point) noexcept;

    String toString() override;
    ObjectBase* duplicate() override;
    int compare(const Datum& other, int mode) override;
    Datum arithmetic(int32_t op, const Datum& other) override;
    int32_t count() override { return 2; }
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    Datum getProp(int32_t propId) override;
    // locH and locV, when the value isInteger; a float value turns the point
    // into a float point.
    bool setProp(int32_t propId, const Datum& value) override;
    Datum arithmeticWithScalarLeft(int32_t op, const Datum& left) override;

    // The point's own operation: 1 locH, 2 locV (float Datums for a float
    // point, integers otherwise); void for any other position.
    virtual Datum getAt(int32_t index);

    IntPoint intPoint() const { return {x_, y_}; }
    // The float coordinates (the integer pair for an integer point).
    FloatPoint floatPoint() const;
    bool isFloatMode() const { return floatMode_; }

  private:
    float xf_ = 0.0f;
    float yf_ = 0.0f;
    bool floatMode_ = false;
    int32_t x_ = 0;
    int32_t y_ = 0;
};
static_assert(fitsPoolSlot<PointObject>);

// A new integer or float point value.
Datum makePoint(int32_t h, int32_t v);
Datum makeFloatPoint(double h, double v);
// The `point` constructor: an integer point of the two values' toInteger
// unless one of them is a float, then a float point of their toFloat.
Datum pointFromValues(const Datum& h, const Datum& v);

} // namespace kestrel::values
