#pragma once
// The point, rect and colour values that member properties hand out and take.
#include <cstdint>
#include <optional>

#include "values/Datum.h"
#include "values/Geometry.h"

namespace kestrel::cast {

values::Datum pointValue(int32_t h, int32_t v);
values::Datum rectValue(int32_t left, int32_t top, int32_t right, int32_t bottom);
// An rgb colour value of 0xRRGGBB.
values::Datum rgbValue(uint32_t rgb);
// The coordinates of a point value; nothing for any other value.
std::optional<values::IntPoint> pointOf(const values::Datum& value);

} // namespace kestrel::cast
