/*
 * Converts between plain integers and the value objects for points, rectangles and colours.
 */
#include "cast/GeometryValues.h"

#include "values/ColorObject.h"
#include "values/PointObject.h"
#include "values/RectObject.h"

namespace kestrel::cast {

values::Datum pointValue(int32_t h, int32_t v) { return values::makePoint(h, v); }

values::Datum rectValue(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return values::makeRect(left, top, right, bottom);
}

values::Datum rgbValue(uint32_t rgb) {
    // 0x123456 is split into 0x12, 0x34 and 0x56; bits above the low 24 are masked off.
    return values::makeRgb(static_cast<int32_t>((rgb >> 16) & 0xFF), static_cast<int32_t>((rgb >> 8) & 0xFF),
                           static_cast<int32_t>(rgb & 0xFF));
}

std::optional<values::IntPoint> pointOf(const values::Datum& value) {
    // The type code must be tested before the cast, because static_cast checks nothing.
    if (value.typeCode() != values::sym::kPoint) return std::nullopt;
    return static_cast<values::PointObject*>(value.object())->intPoint();
}

} // namespace kestrel::cast
