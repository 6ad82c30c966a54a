// The sprite tests against other sprites and the mappings between stage and
// member coordinates.
#include <algorithm>
#include <cmath>

#include "cast/BitmapMember.h"
#include "cast/Member.h"
#include "engine/SpriteObject.h"
#include "values/RectObject.h"
#include "values/RectUtilities.h"

namespace kestrel::engine {

namespace sym = values::sym;

namespace {

// The outline a sprite is tested with: its quad when it draws through one,
// else its rect's corners.
graphics::Quad outlineOf(const SpriteObject& sprite) {
    if (sprite.quadDrawing) return sprite.quad;
    const IntRect& r = sprite.rect;
    const auto point = [](int32_t h, int32_t v) { return values::FloatPoint{double(h), double(v)}; };
    // The corners run clockwise from the top left. bilinear and inverseBilinear count on this
    // order: corner 1 is u = 1, corner 3 is v = 1.
    return graphics::makeQuad(point(r.left, r.top), point(r.right, r.top), point(r.right, r.bottom),
                              point(r.left, r.bottom));
}

// The rect a member reports (its `rect` property), or nothing.
std::optional<IntRect> memberRectOf(cast::Member* member) {
    if (member == nullptr) return std::nullopt;
    // The value has to stay alive while r is read, since r points at the object it holds; the rect
    // itself is returned by value.
    const values::Datum value = member->getProp(sym::kRect);
    if (const values::RectObject* r = values::asRect(value)) return r->rect();
    return std::nullopt;
}

const cast::BitmapMember* bitmapOf(const cast::Member* member) {
    return member != nullptr && member->memberType() == sym::kBitmap ? static_cast<const cast::BitmapMember*>(member)
                                                                     : nullptr;
}

// The matte of a sprite's bitmap member when it is a 1-bit picture.
const graphics::Image* oneBitMatte(const cast::Member* member) {
    auto* bitmap = const_cast<cast::BitmapMember*>(bitmapOf(member));
    if (bitmap == nullptr) return nullptr;
    bitmap->load();
    const graphics::Image* matte = bitmap->getMatte();
    // A matte of another depth gives null, as a missing one does, and intersectsSprite then
    // reports no contact.
    return matte != nullptr && matte->depth() == 1 ? matte : nullptr;
}

// Whether stage pixel (x, y) is figure (a 0 bit) in the matte stretched over `r`.
bool figureAt(const graphics::Image& matte, const IntRect& r, int32_t x, int32_t y) {
    const int64_t w = r.width(), h = r.height();
    if (w <= 0 || h <= 0) return false;
    // Scales the offset within the rect to the matte's size, in 64 bits so that the product cannot
    // overflow. With left 100, a rect width of 50 and a matte width of 200, x = 110 gives column
    // 10 * 200 / 50 = 40.
    const int64_t mx = (int64_t{x} - r.left) * matte.width() / w;
    const int64_t my = (int64_t{y} - r.top) * matte.height() / h;
    if (mx < 0 || my < 0 || mx >= matte.width() || my >= matte.height()) return false;
    return graphics::getPixelRaw(matte, static_cast<int32_t>(mx), static_cast<int32_t>(my)) == 0;
}

// P(u, v) of the bilinear map of a quad.
values::FloatPoint bilinear(const graphics::Quad& q, float u, float v) {
    const auto at = [&](size_t i, bool x) { return static_cast<float>(x ? q[i].h : q[i].v); };
    values::FloatPoint p;
    for (bool x : {true, false}) {
        const float p0 = at(0, x), p1 = at(1, x), p2 = at(2, x), p3 = at(3, x);
        // The u * v term bends the parallelogram of the first three corners so that (1, 1) lands
        // on corner 2; for a parallelogram it is 0.
        const float value = p0 + u * (p1 - p0) + v * (p3 - p0) + u * v * (p0 - p1 + p2 - p3);
        (x ? p.h : p.v) = value;
    }
    return p;
}

// (u, v) with P(u, v) = (x, y) for the bilinear map of a quad, in single
// precision; each clamped to [0, 1].
std::pair<float, float> inverseBilinear(const graphics::Quad& q, float x, float y) {
    const auto fx = [&](size_t i) { return static_cast<float>(q[i].h); };
    const auto fy = [&](size_t i) { return static_cast<float>(q[i].v); };
    // Solves a + u b + v c + u v d = 0 in both axes, where a is corner 0 less the point. For
    // corners (0,0), (10,0), (10,20), (0,20) and point (5,5), qa is 0, qb is -200 and qc is 50, so
    // v = 0.25; then u = 5 / 10 = 0.5.
    const float ax = fx(0) - x, ay = fy(0) - y;
    const float bx = fx(1) - fx(0), by = fy(1) - fy(0);
    const float cx = fx(3) - fx(0), cy = fy(3) - fy(0);
    const float dx = fx(0) - fx(1) + fx(2) - fx(3), dy = fy(0) - fy(1) + fy(2) - fy(3);
    // Eliminating u leaves qa v^2 + qb v + qc = 0.
    const float qa = cx * dy - cy * dx;
    const float qb = ax * dy - ay * dx + cx * by - cy * bx;
    const float qc = ax * by - ay * bx;
    float v = 0.0f;
    // The equation is treated as linear when qa is nearly 0, as it is for a rect or parallelogram;
    // the quadratic formula would divide by that tiny value.
    if (std::fabs(qa) < 0.01f) {
        v = qb != 0.0f ? -qc / qb : 0.0f;
    } else {
        // A negative discriminant is raised to 0, so the square root cannot turn it into NaN.
        const float disc = std::max(qb * qb - 4.0f * qa * qc, 0.0f);
        const float root = std::sqrt(disc);
        const float v1 = (-qb + root) / (2.0f * qa), v2 = (-qb - root) / (2.0f * qa);
        const auto distance = [](float t) { return t < 0.0f ? -t : (t > 1.0f ? t - 1.0f : 0.0f); };
        // Both roots solve the equation, but the wanted one lies in the unit range, so the root
        // nearest to [0, 1] is taken.
        v = distance(v1) <= distance(v2) ? v1 : v2;
    }
    float u = 0.0f;
    const float denomX = bx + v * dx, denomY = by + v * dy;
    // u can be had from either axis; the larger denominator is the more precise. When both are 0,
    // this branch is taken and u becomes 0.
    if (std::fabs(denomX) >= std::fabs(denomY)) {
        u = denomX != 0.0f ? -(ax + v * cx) / denomX : 0.0f;
    } else {
        u = -(ay + v * cy) / denomY;
    }
    if (!(u >= 0.0f)) u = 0.0f; // NaN included
    if (!(v >= 0.0f)) v = 0.0f;
    return {std::min(u, 1.0f), std::min(v, 1.0f)};
}

int32_t truncated(double value) {
    // Drops the fraction toward zero (-3.7 becomes -3). The clamp comes before the cast because
    // converting an out-of-range double to an integer is undefined.
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

} // namespace

bool SpriteObject::intersectsSprite(SpriteObject& other) {
    const bool quads = quadDrawing || other.quadDrawing;
    // As soon as one sprite draws through a quad, the outlines alone decide; ink and mattes are
    // not looked at.
    if (quads) return graphics::quadsIntersect(outlineOf(*this), outlineOf(other));
    if (!values::intersects(rect, other.rect)) return false;
    // The overlap of the rects is enough unless both members are bitmaps and the other sprite's
    // ink is 8. The test is not symmetric: this sprite's own ink does not bring on the pixel test.
    if (bitmapOf(memberObject) == nullptr || bitmapOf(other.memberObject) == nullptr || other.ink != 8) return true;

    const graphics::Image* theirs = oneBitMatte(other.memberObject);
    // With another ink this sprite counts as solid over its whole rect, so mine stays null and the
    // loop tests the other matte alone.
    const graphics::Image* mine = ink == 8 ? oneBitMatte(memberObject) : nullptr;
    if (theirs == nullptr || (ink == 8 && mine == nullptr)) return false;
    // Each pixel is scaled into each matte through that sprite's own rect, so the two may be
    // stretched differently.
    const IntRect common = values::intersectRect(rect, other.rect);
    for (int32_t y = common.top; y < common.bottom; ++y) {
        for (int32_t x = common.left; x < common.right; ++x) {
            if (!figureAt(*theirs, other.rect, x, y)) continue;
            if (mine == nullptr || figureAt(*mine, rect, x, y)) return true;
        }
    }
    return false;
}

bool SpriteObject::withinSprite(SpriteObject& other) {
    if (quadDrawing || other.quadDrawing) return graphics::quadInQuad(outlineOf(*this), outlineOf(other));
    return values::within(rect, other.rect);
}

std::optional<IntPoint> SpriteObject::mapStageToMember(IntPoint point) {
    // inverseBilinear clamps to the outline, so a point outside has to be turned away first or it
    // would map to the member's edge.
    if (!quadOrRectHit(static_cast<float>(point.h), static_cast<float>(point.v))) return std::nullopt;
    const auto memberRect = memberRectOf(memberObject);
    if (!memberRect) return std::nullopt;
    const auto [u, v] = inverseBilinear(outlineOf(*this), static_cast<float>(point.h), static_cast<float>(point.v));
    const float width = static_cast<float>(memberRect->width());
    const float height = static_cast<float>(memberRect->height());
    // For a member rect of (0, 0, 200, 100), u = 0.5 and v = 0.25 give the point (100, 25).
    return IntPoint{truncated(static_cast<float>(memberRect->left) + width * u),
                    truncated(static_cast<float>(memberRect->top) + height * v)};
}

std::optional<IntPoint> SpriteObject::mapMemberToStage(IntPoint point) {
    const auto memberRect = memberRectOf(memberObject);
    // bilinear does not clamp, so points outside the member's rect are refused here.
    if (!memberRect || !values::containsPoint(*memberRect, point.h, point.v)) return std::nullopt;
    const float width = static_cast<float>(memberRect->width());
    const float height = static_cast<float>(memberRect->height());
    const float u = width != 0.0f ? static_cast<float>(point.h) / width : 0.0f;
    const float v = height != 0.0f ? static_cast<float>(point.v) / height : 0.0f;
    const values::FloatPoint stage = bilinear(outlineOf(*this), u, v);
    return IntPoint{truncated(stage.h), truncated(stage.v)};
}

} // namespace kestrel::engine
