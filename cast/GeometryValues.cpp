#include "cast/GeometryValues.h"

namespace kestrel::cast {

// The point, rect and colour classes are not part of the value model yet:
// until they are, these properties read as void and a regPoint cannot be set.
values::Datum pointValue(int32_t /*h*/, int32_t /*v*/) { return {}; }

values::Datum rectValue(int32_t /*left*/, int32_t /*top*/, int32_t /*right*/, int32_t /*bottom*/) { return {}; }

values::Datum rgbValue(uint32_t /*rgb*/) { return {}; }

std::optional<values::IntPoint> pointOf(const values::Datum& /*value*/) { return std::nullopt; }

} // namespace kestrel::cast
