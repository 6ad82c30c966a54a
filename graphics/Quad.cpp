/*
 * Builds the four-cornered shapes that pictures are mapped onto and answers geometric questions
 * about them. The corner fields are doubles, but makeQuad, computeQuad and offsetQuad round them
 * to float, and the hit and overlap tests read them back through fx and fy to calculate in single
 * precision. quadsIntersect and quadInQuad both pair pointInQuad on the corners with
 * segmentsIntersect on the edges. No state is kept between calls.
 */
#include "graphics/Quad.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "graphics/Trigonometry.h"

namespace kestrel::graphics {

namespace {

// Degrees to radians with the constant 3.141592654 / 180 (a hair above pi / 180).
constexpr float kRadiansPerDegree = static_cast<float>(0.017453292522222223);

values::FloatPoint single(float x, float y) { return {static_cast<double>(x), static_cast<double>(y)}; }
float fx(const values::FloatPoint& p) { return static_cast<float>(p.h); }
float fy(const values::FloatPoint& p) { return static_cast<float>(p.v); }

// The limits are tested before the cast because converting an out-of-range double to int32_t is
// undefined. NaN would pass both tests, so callers must rule it out first, as quadBounds does.
int32_t clampToInt(double v) {
    if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

} // namespace

Quad makeQuad(values::FloatPoint topLeft, values::FloatPoint topRight, values::FloatPoint bottomRight,
              values::FloatPoint bottomLeft) {
    Quad q{{topLeft, topRight, bottomRight, bottomLeft}};
    for (auto& c : q.corners)
        c = single(static_cast<float>(c.h), static_cast<float>(c.v));
    return q;
}

Quad computeQuad(float regX, float regY, float width, float height, float rotation, float skew, bool flipH, bool flipV,
                 float locH, float locV) {
    // Corners relative to the registration point, in corner order: a 10 x 20 picture registered at
    // (5, 5) gets x = -5, 5, 5, -5 and y = -5, -5, 15, 15.
    std::array<float, 4> x = {-regX, width - regX, width - regX, -regX};
    std::array<float, 4> y = {-regY, -regY, height - regY, height - regY};
    if (skew != 0.0f) {
        const auto [s, c] = sineCosine(skew * kRadiansPerDegree);
        for (std::size_t i = 0; i < 4; ++i) {
            // x must change before y, because it needs the unskewed y.
            x[i] = x[i] - s * y[i];
            y[i] = c * y[i];
        }
    }
    Quad q;
    if (rotation != 0.0f) {
        const auto [s, c] = sineCosine(rotation * kRadiansPerDegree);
        for (std::size_t i = 0; i < 4; ++i)
            q[i] = single(c * x[i] - s * y[i] + locH, c * y[i] + s * x[i] + locV);
    } else {
        for (std::size_t i = 0; i < 4; ++i)
            q[i] = single(x[i] + locH, y[i] + locV);
    }
    // A flip leaves the outline where it is and only changes which source corner lands on which
    // point.
    if (flipH) {
        std::swap(q[Quad::kTopLeft], q[Quad::kTopRight]);
        std::swap(q[Quad::kBottomRight], q[Quad::kBottomLeft]);
    }
    if (flipV) {
        std::swap(q[Quad::kTopLeft], q[Quad::kBottomLeft]);
        std::swap(q[Quad::kTopRight], q[Quad::kBottomRight]);
    }
    return q;
}

values::IntRect quadBounds(const Quad& quad) {
    for (const auto& c : quad.corners)
        if (std::isnan(c.h) || std::isnan(c.v)) return {};
    double left = quad[0].h, right = quad[0].h, top = quad[0].v, bottom = quad[0].v;
    for (const auto& c : quad.corners) {
        left = std::min(left, c.h);
        right = std::max(right, c.h);
        top = std::min(top, c.v);
        bottom = std::max(bottom, c.v);
    }
    return {clampToInt(std::trunc(left)), clampToInt(std::trunc(top)), clampToInt(std::ceil(right)),
            clampToInt(std::ceil(bottom))};
}

bool pointInQuad(const Quad& quad, float x, float y) {
    bool inside = false;
    std::size_t previous = 3;
    for (std::size_t current = 0; current < 4; previous = current++) {
        const float xc = fx(quad[current]), yc = fy(quad[current]);
        const float xp = fx(quad[previous]), yp = fy(quad[previous]);
        // Only edges with one end at or below y and the other above it count. That drops
        // horizontal edges, counts a shared corner once and keeps yp - yc nonzero in the division
        // below.
        if ((yc >= y) == (yp >= y)) continue;
        const bool rightC = xc >= x, rightP = xp >= x;
        if (rightC && rightP) {
            inside = !inside;
        } else if (rightC != rightP) {
            // Finds where the edge crosses height y: from (0, 0) to (10, 10) at y = 4 the crossing
            // is at 4, so it counts for x up to 4.
            if (xc - (xp - xc) * (yc - y) / (yp - yc) >= x) inside = !inside;
        }
    }
    return inside;
}

void offsetQuad(Quad& quad, float dx, float dy) {
    for (auto& c : quad.corners)
        c = single(fx(c) + dx, fy(c) + dy);
}

bool segmentsIntersect(values::FloatPoint p1, values::FloatPoint p2, values::FloatPoint p3, values::FloatPoint p4) {
    const float x1 = fx(p1), y1 = fy(p1), x2 = fx(p2), y2 = fy(p2);
    const float x3 = fx(p3), y3 = fy(p3), x4 = fx(p4), y4 = fy(p4);
    if (std::max(x1, x2) < std::min(x3, x4) || std::max(x3, x4) < std::min(x1, x2)) return false;
    if (std::max(y1, y2) < std::min(y3, y4) || std::max(y3, y4) < std::min(y1, y2)) return false;
    const float ax = x2 - x1, bx = x3 - x4, ay = y2 - y1, by = y3 - y4;
    const float cx = x1 - x3, cy = y1 - y3;
    // f is zero for parallel segments. The two values tested by within are positions along each
    // segment multiplied by f, so comparing them with 0 and f avoids a division: (0,0)-(10,0)
    // against (5,-5)-(5,5) gives f = 100 and 50 for both, the midpoints.
    const float f = ay * bx - by * ax;
    auto within = [f](float v) { return f > 0 ? (v >= 0 && v <= f) : (v >= f && v <= 0); };
    if (!within(by * cx - bx * cy)) return false;
    if (!within(ax * cy - ay * cx)) return false;
    return f != 0;
}

namespace {

bool anyEdgesCross(const Quad& a, const Quad& b) {
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t i = 0; i < 4; ++i)
            if (segmentsIntersect(b[j], b[(j + 1) % 4], a[i], a[(i + 1) % 4])) return true;
    return false;
}

} // namespace

bool quadsIntersect(const Quad& a, const Quad& b) {
    for (std::size_t i = 0; i < 4; ++i)
        if (pointInQuad(a, fx(b[i]), fy(b[i])) || pointInQuad(b, fx(a[i]), fy(a[i]))) return true;
    // Two bars forming a plus sign overlap with no corner inside the other, so the edges must be
    // tested too.
    return anyEdgesCross(a, b);
}

bool quadInQuad(const Quad& a, const Quad& b) {
    for (std::size_t i = 0; i < 4; ++i)
        if (!pointInQuad(b, fx(a[i]), fy(a[i]))) return false;
    // Corners alone do not settle it: a dented b can hold all four corners of a while its outline
    // still cuts through a.
    return !anyEdgesCross(a, b);
}

} // namespace kestrel::graphics
