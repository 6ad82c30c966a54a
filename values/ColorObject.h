#pragma once
// ColorObject: the colour value (type code sym::kColor), either an RGB triple
// (colour type sym::kRgb) or a palette index (sym::kPaletteIndex). Building
// one clamps to 0..255; setting `red`, `green` or `blue` keeps the low eight
// bits and turns a palette colour into an RGB one.
#include <cstdint>

#include "values/Datum.h"
#include "values/ObjectBase.h"
#include "values/ObjectPool.h"
#include "values/SymbolIds.h"

namespace kestrel::values {

class ColorObject final : public ObjectBase, public PoolAllocated {
  public:
    // rgb(r, g, b), each clamped to 0..255.
    static ColorObject* rgb(int32_t red, int32_t green, int32_t blue);
    // paletteIndex(i), clamped to 0..255.
    static ColorObject* paletteIndex(int32_t index);

    String toString() override;
    ObjectBase* duplicate() override;
    // RGB against RGB by (red, green, blue); palette against palette equal
    // only for the same index; anything else is not comparable.
    int compare(const Datum& other, int mode) override;
    Datum arithmetic(int32_t op, const Datum& other) override;
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    Datum getProp(int32_t propId) override;
    bool setProp(int32_t propId, const Datum& value) override;

    bool isRgb() const { return colorType_ == sym::kRgb; }
    uint8_t red() const { return red_; }
    uint8_t green() const { return green_; }
    uint8_t blue() const { return blue_; }
    int32_t index() const { return paletteIndex_; }
    int32_t colorType() const { return colorType_; }
    // 0xRRGGBB.
    int32_t rgbValue() const { return (red_ << 16) | (green_ << 8) | blue_; }

  private:
    ColorObject() noexcept : ObjectBase(sym::kColor) {}

    uint8_t red_ = 0;
    uint8_t green_ = 0;
    uint8_t blue_ = 0;
    int32_t paletteIndex_ = 0;
    int32_t colorType_ = sym::kRgb;
};
static_assert(fitsPoolSlot<ColorObject>);

// New colour values.
Datum makeRgb(int32_t red, int32_t green, int32_t blue);
Datum makePaletteIndex(int32_t index);

} // namespace kestrel::values
