/*
 * Computes rect and point geometry on plain IntRect values, with no state between calls. The tests
 * and set operations compare edges directly, while the mapping functions reduce everything to
 * signed edge differences and scale these through one shared helper. Edges are taken as given and
 * never sorted, so a reversed rect produces negative spans instead of an error.
 */
#include "values/RectUtilities.h"

#include <algorithm>

#include "values/NumericRules.h"

namespace kestrel::values {

namespace {

// offset * toSpan / fromSpan with 32-bit wrapping products and truncating
// division; a zero fromSpan leaves the offset unscaled.
int32_t scaledOffset(int32_t offset, int32_t toSpan, int32_t fromSpan) {
    // The test keeps the division from a zero divisor. Otherwise the product wraps before
    // dividing, so 65536 * 65536 / 2 gives 0.
    if (fromSpan == 0) return offset;
    return detail::wrapDivide(detail::wrapMultiply(offset, toSpan), fromSpan);
}

int32_t span(int32_t low, int32_t high) { return detail::wrapSubtract(high, low); }

} // namespace

IntRect unionRect(const IntRect& a, const IntRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool intersects(const IntRect& a, const IntRect& b) {
    return !(b.right < a.left || b.bottom < a.top || a.right < b.left || b.top > a.bottom);
}

IntRect intersectRect(const IntRect& a, const IntRect& b) {
    // All zeros is also the result for two rects that meet just at the origin, so only
    // intersects() tells the two cases apart.
    if (!intersects(a, b)) return {};
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool containsPoint(const IntRect& r, int32_t x, int32_t y) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

// Both edges of each axis are tested because `a` may be reversed; checking only left and top
// against right and bottom would assume an order.
bool within(const IntRect& a, const IntRect& b) {
    const auto inside = [](int32_t value, int32_t low, int32_t high) { return low <= value && value <= high; };
    return inside(a.left, b.left, b.right) && inside(a.right, b.left, b.right) && inside(a.top, b.top, b.bottom) &&
           inside(a.bottom, b.top, b.bottom);
}

void offsetByPoint(IntRect& r, IntPoint p) {
    r.left = detail::wrapAdd(r.left, p.h);
    r.right = detail::wrapAdd(r.right, p.h);
    r.top = detail::wrapAdd(r.top, p.v);
    r.bottom = detail::wrapAdd(r.bottom, p.v);
}

void mapRect(IntRect& r, const IntRect& from, const IntRect& to) {
    // The size of r is taken before its edges change, since the right and bottom steps still need
    // the old extent. With r 0..50, from 0..100 and to 10..130, left moves by 10 * 50 / 100 = 5
    // and right by 30 * 50 / 100 = 15, giving 5..65.
    const int32_t width = span(r.left, r.right);
    const int32_t height = span(r.top, r.bottom);
    const int32_t fromWidth = span(from.left, from.right);
    const int32_t fromHeight = span(from.top, from.bottom);
    r.left = detail::wrapAdd(r.left, scaledOffset(span(from.left, to.left), width, fromWidth));
    r.top = detail::wrapAdd(r.top, scaledOffset(span(from.top, to.top), height, fromHeight));
    r.right = detail::wrapAdd(r.right, scaledOffset(span(from.right, to.right), width, fromWidth));
    r.bottom = detail::wrapAdd(r.bottom, scaledOffset(span(from.bottom, to.bottom), height, fromHeight));
}

// With from 10..20 and to 100..300, h = 15 lies 5 into `from`, so the result is 100 + 5 * 200 / 10
// = 200. Points outside `from` are extrapolated, not clamped.
IntPoint mapPoint(IntPoint p, const IntRect& from, const IntRect& to) {
    const int32_t h = detail::wrapAdd(
        to.left, scaledOffset(span(from.left, p.h), span(to.left, to.right), span(from.left, from.right)));
    const int32_t v = detail::wrapAdd(
        to.top, scaledOffset(span(from.top, p.v), span(to.top, to.bottom), span(from.top, from.bottom)));
    return {h, v};
}

// Because each side is measured from its own edge, truncation can part equal coordinates. With
// from 0..3 and to 0..10, a left of 1 becomes 0 + 10 / 3 = 3, but a right of 1 becomes 10 + (-20 /
// 3) = 4.
IntRect mapEdges(const IntRect& r, const IntRect& from, const IntRect& to) {
    const int32_t toWidth = span(to.left, to.right);
    const int32_t toHeight = span(to.top, to.bottom);
    const int32_t fromWidth = span(from.left, from.right);
    const int32_t fromHeight = span(from.top, from.bottom);
    return {detail::wrapAdd(to.left, scaledOffset(span(from.left, r.left), toWidth, fromWidth)),
            detail::wrapAdd(to.top, scaledOffset(span(from.top, r.top), toHeight, fromHeight)),
            detail::wrapAdd(to.right, scaledOffset(span(from.right, r.right), toWidth, fromWidth)),
            detail::wrapAdd(to.bottom, scaledOffset(span(from.bottom, r.bottom), toHeight, fromHeight))};
}

} // namespace kestrel::values
