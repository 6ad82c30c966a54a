/*
 * Turns script lists of four points into quads and back; reading goes through makeQuad, so the
 * corners come out rounded to float.
 */
#include "graphics/QuadLists.h"

#include <vector>

#include "values/List.h"
#include "values/PointObject.h"

namespace kestrel::graphics {

std::optional<Quad> quadFromList(const values::Datum& list) {
    if (list.typeCode() != values::sym::kList) return std::nullopt;
    // The type code test above is what makes this cast valid.
    const auto& items = static_cast<const values::List*>(list.object())->items();
    if (items.size() != 4) return std::nullopt;
    values::FloatPoint corners[4];
    for (size_t i = 0; i < 4; ++i) {
        // One item that is not a point rejects the whole list, so no partly filled quad is
        // returned.
        if (items[i].typeCode() != values::sym::kPoint) return std::nullopt;
        corners[i] = static_cast<const values::PointObject*>(items[i].object())->floatPoint();
    }
    return makeQuad(corners[0], corners[1], corners[2], corners[3]);
}

values::Datum quadToList(const Quad& quad) {
    std::vector<values::Datum> items;
    items.reserve(4);
    for (const values::FloatPoint& corner : quad.corners)
        items.push_back(values::makeFloatPoint(corner.h, corner.v));
    return values::makeList(std::move(items));
}

} // namespace kestrel::graphics
