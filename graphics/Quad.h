#pragma once
// A quad: four destination corners (top left, top right, bottom right, bottom
// left) that a source rectangle is mapped onto. Corners are held at single
// precision (every producer rounds them to float) and the tests on quads work
// in single precision.
#include <array>
#include <cstddef>
#include <cstdint>

#include "values/Geometry.h"

namespace kestrel::graphics {

struct Quad {
    enum Corner : std::size_t { kTopLeft = 0, kTopRight = 1, kBottomRight = 2, kBottomLeft = 3 };
    std::array<values::FloatPoint, 4> corners{};

    values::FloatPoint& operator[](std::size_t i) { return corners[i]; }
    const values::FloatPoint& operator[](std::size_t i) const { return corners[i]; }
    friend bool operator==(const Quad&, const Quad&) = default;
};

// A quad from four corners, each rounded to float.
Quad makeQuad(values::FloatPoint topLeft, values::FloatPoint topRight, values::FloatPoint bottomRight,
              values::FloatPoint bottomLeft);

// The corners of a width x height picture whose registration point (regX, regY)
// is placed at (locH, locV), skewed and rotated by angles in degrees (the skew
// first), then flipped: flipH swaps left and right corners, flipV top and bottom.
Quad computeQuad(float regX, float regY, float width, float height, float rotation, float skew, bool flipH, bool flipV,
                 float locH, float locV);

// Smallest x and y truncated toward zero; largest x and y rounded up. Edges
// beyond the 32-bit range are clamped; a quad with a NaN corner gives an
// empty rect at (0, 0).
values::IntRect quadBounds(const Quad& quad);

// Even-odd crossing test over the four edges. A point on the right or bottom
// edge of an upright quad is inside, one on its left or top edge outside.
bool pointInQuad(const Quad& quad, float x, float y);

void offsetQuad(Quad& quad, float dx, float dy);

// Whether segment p1-p2 meets segment p3-p4. Touching ends count; parallel
// segments never intersect, even when they overlap on one line.
bool segmentsIntersect(values::FloatPoint p1, values::FloatPoint p2, values::FloatPoint p3, values::FloatPoint p4);

// Whether two quads overlap: a corner of one in the other, or crossing edges.
bool quadsIntersect(const Quad& a, const Quad& b);

// Whether quad a lies inside quad b: all corners of a in b, and no edges cross.
bool quadInQuad(const Quad& a, const Quad& b);

} // namespace kestrel::graphics
