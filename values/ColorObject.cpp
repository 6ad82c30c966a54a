/*
 * Implements colour values that are either RGB components or a palette index, with colorType_
 * deciding which applies. The factories clamp what they are given, while writing a property can
 * turn an existing object from one kind into the other. Comparison and arithmetic look at the kind
 * of both operands before touching their fields. While a colour is of the palette kind its three
 * components stay 0.
 */
#include "values/ColorObject.h"

#include <algorithm>

#include "values/String.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

namespace {

uint8_t clampComponent(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }
// Wraps where clampComponent saturates: 300 becomes 44 and -1 becomes 255.
uint8_t lowByte(int32_t value) { return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu); }

int compareComponents(uint8_t a, uint8_t b) { return a == b ? 0 : (a > b ? 1 : -1); }

} // namespace

ColorObject* ColorObject::rgb(int32_t red, int32_t green, int32_t blue) {
    auto* color = new ColorObject();
    color->red_ = clampComponent(red);
    color->green_ = clampComponent(green);
    color->blue_ = clampComponent(blue);
    return color;
}

ColorObject* ColorObject::paletteIndex(int32_t index) {
    auto* color = new ColorObject();
    color->paletteIndex_ = std::clamp(index, 0, 255);
    color->colorType_ = sym::kPaletteIndex;
    return color;
}

Datum makeRgb(int32_t red, int32_t green, int32_t blue) { return Datum(ColorObject::rgb(red, green, blue), adoptRef); }

Datum makePaletteIndex(int32_t index) { return Datum(ColorObject::paletteIndex(index), adoptRef); }

String ColorObject::toString() {
    String text;
    if (isRgb()) {
        text.format("rgb( %d, %d, %d )", red_, green_, blue_);
    } else {
        text.format("paletteIndex( %d )", paletteIndex_);
    }
    return text;
}

// Copies the index as well as the components, because an RGB colour may still carry the index it
// had as a palette colour.
ObjectBase* ColorObject::duplicate() {
    auto* copy = new ColorObject();
    copy->red_ = red_;
    copy->green_ = green_;
    copy->blue_ = blue_;
    copy->paletteIndex_ = paletteIndex_;
    copy->colorType_ = colorType_;
    return copy;
}

// The first differing component decides, so (10, 0, 0) is greater than (9, 255, 255). Palette
// indices have no order: two different ones are incomparable, as is a palette colour with an RGB
// one.
int ColorObject::compare(const Datum& other, int /*mode*/) {
    if (other.typeCode() != sym::kColor) return kIncomparable;
    const auto* color = static_cast<const ColorObject*>(other.object());
    if (isRgb() && color->isRgb()) {
        if (const int r = compareComponents(red_, color->red_); r != 0) return r;
        if (const int g = compareComponents(green_, color->green_); g != 0) return g;
        return compareComponents(blue_, color->blue_);
    }
    if (!isRgb() && !color->isRgb() && paletteIndex_ == color->paletteIndex_) return 0;
    return kIncomparable;
}

Datum ColorObject::arithmetic(int32_t op, const Datum& other) {
    ObjectBase* object = other.object();
    // A string that is not an integer leaves the colour as it is: the result shares this object
    // and is not a copy.
    if (object->typeCode() == sym::kString && !object->isInteger()) return Datum(this, shareRef);
    if (object->typeCode() != sym::kColor) return Datum();
    const auto* color = static_cast<const ColorObject*>(object);
    if (!isRgb() || !color->isRgb()) return Datum();
    // Each pair of components goes through the integer objects' own arithmetic, so op means here
    // what it means for integers. makeRgb then clamps the results: a component that comes to 300
    // is stored as 255.
    const auto component = [op](uint8_t a, uint8_t b) {
        const Datum left(int32_t{a});
        return left.object()->arithmetic(op, Datum(int32_t{b})).toInteger();
    };
    return makeRgb(component(red_, color->red_), component(green_, color->green_), component(blue_, color->blue_));
}

// Answers from the stored fields whatever the colour's kind, so red, green and blue of a palette
// colour read as 0.
Datum ColorObject::getProp(int32_t propId) {
    switch (propId) {
    case sym::kIlk:
        return symbolValue(sym::kColor);
    case sym::kPaletteIndex:
        return Datum(paletteIndex_);
    case sym::kRed:
        return Datum(int32_t{red_});
    case sym::kGreen:
        return Datum(int32_t{green_});
    case sym::kBlue:
        return Datum(int32_t{blue_});
    case sym::kColorType:
        return symbolValue(colorType_);
    default:
        return Datum();
    }
}

// The return value says whether the property is known, not whether anything changed: a value that
// is not an integer is ignored and still answers true.
bool ColorObject::setProp(int32_t propId, const Datum& value) {
    switch (propId) {
    case sym::kPaletteIndex:
        if (value.isInteger()) {
            colorType_ = sym::kPaletteIndex;
            paletteIndex_ = value.toInteger();
            // Clearing the components means that a later write to one of them starts from black:
            // setting red to 10 then gives (10, 0, 0).
            red_ = green_ = blue_ = 0;
        }
        return true;
    case sym::kRed:
    case sym::kGreen:
    case sym::kBlue:
        if (value.isInteger()) {
            colorType_ = sym::kRgb;
            uint8_t& component = propId == sym::kRed ? red_ : (propId == sym::kGreen ? green_ : blue_);
            component = lowByte(value.toInteger());
        }
        return true;
    // Accepted without effect; the kind changes only through the index and component properties.
    case sym::kColorType:
        return true;
    default:
        return false;
    }
}

// Answers false for an unknown method and leaves result untouched.
bool ColorObject::call(int32_t methodId, int /*argc*/, Datum& result, Datum* const* /*args*/, bool /*flag*/) {
    switch (methodId) {
    case sym::kIlk:
        result = symbolValue(sym::kColor);
        return true;
    case sym::kHexString: {
        String text;
        text.format("#%2X#%2X#%2X", red_, green_, blue_);
        result = Datum(text);
        return true;
    }
    default:
        return false;
    }
}

} // namespace kestrel::values
