#pragma once
// RectObject: the rect value (type code sym::kRect), four integer edges left,
// top, right, bottom (positions 1 to 4) with no ordering enforced. It holds the
// plain IntRect that the engine and the pixel copier use; the utilities of
// RectUtilities.h work on rect().
#include <cstdint>

#include "values/Datum.h"
#include "values/Geometry.h"
#include "values/ObjectBase.h"
#include "values/ObjectPool.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

class RectObject final : public ObjectBase, public PoolAllocated {
  public:
    explicit RectObject(const IntRect& rect) noexcept : ObjectBase(sym::kRect), rect_(rect) {}

    String toString() override;
    ObjectBase* duplicate() override;
    int compare(const Datum& other, int mode) override;
    Datum arithmetic(int32_t op, const Datum& other) override;
    int32_t count() override { return 4; }
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    Datum getProp(int32_t propId) override;
    // top, left, bottom and right, when the value isInteger.
    bool setProp(int32_t propId, const Datum& value) override;
    Datum arithmeticWithScalarLeft(int32_t op, const Datum& left) override;

    // The rect's own operation: 1..4 give left, top, right, bottom; else void.
    virtual Datum getAt(int32_t index);

    IntRect& rect() { return rect_; }
    const IntRect& rect() const { return rect_; }

  private:
    // Edge 1..4 as a plain integer (index already checked).
    int32_t edge(int32_t index) const;

    IntRect rect_;
};
static_assert(fitsPoolSlot<RectObject>);

// A new rect value.
Datum makeRect(const IntRect& rect);
Datum makeRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The rect value a Datum holds, or null.
RectObject* asRect(const Datum& value);

} // namespace kestrel::values
