#pragma once
// Rect operations on the plain IntRect record, for the engine, the pixel
// copier and the rect and point values (a RectObject's rect() is an IntRect).
// Edges are inclusive in these tests: rects that only touch intersect, and a
// point on the right or bottom edge is inside. Integer results wrap on 32 bits.
#include <cstdint>

#include "values/Geometry.h"

namespace kestrel::values {

// (min left, min top, max right, max bottom); empty rects are not special.
IntRect unionRect(const IntRect& a, const IntRect& b);
// (max left, max top, min right, min bottom) when the two intersect, else all 0.
IntRect intersectRect(const IntRect& a, const IntRect& b);
bool intersects(const IntRect& a, const IntRect& b);
// left <= x <= right and top <= y <= bottom.
bool containsPoint(const IntRect& r, int32_t x, int32_t y);
// Both horizontal edges of `a` lie in b.left..b.right and both vertical edges
// in b.top..b.bottom.
bool within(const IntRect& a, const IntRect& b);
// In place: p.h added to left and right, p.v to top and bottom.
void offsetByPoint(IntRect& r, IntPoint p);
// In place: each edge moves by the matching edge difference of `to` and
// `from`, scaled by r's width (height) over from's width (height), truncated.
// An axis on which `from` has no extent moves by the difference unscaled.
void mapRect(IntRect& r, const IntRect& from, const IntRect& to);

// The point `map` method: the point's place in `from` carried to the same
// place in `to` (32-bit products, truncating division). An axis on which
// `from` has no extent is moved without scaling: to.left + (h - from.left).
IntPoint mapPoint(IntPoint p, const IntRect& from, const IntRect& to);
// The rect `map` method: each edge's distance from the matching edge of
// `from`, scaled to `to` and measured from the matching edge of `to`; the
// same rule for an axis without extent.
IntRect mapEdges(const IntRect& r, const IntRect& from, const IntRect& to);

} // namespace kestrel::values
