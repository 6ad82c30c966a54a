#pragma once
// Quads as scripts hold them: a list of four points, one per corner in the
// quad's corner order (top left, top right, bottom right, bottom left).
#include <optional>

#include "graphics/Quad.h"
#include "values/Datum.h"

namespace kestrel::graphics {

// The quad of a linear list of exactly four point values (integer or float
// points); nothing for any other value.
std::optional<Quad> quadFromList(const values::Datum& list);

// A new list of four float points, the quad's corners in order.
values::Datum quadToList(const Quad& quad);

} // namespace kestrel::graphics
