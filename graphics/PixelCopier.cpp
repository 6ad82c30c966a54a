#include "graphics/PixelCopier.h"

#include <algorithm>
#include <cmath>

#include "graphics/CopyPlan.h"
#include "graphics/FastPaths.h"
#include "graphics/QuadRasteriser.h"

namespace kestrel::graphics {

namespace {

__extension__ typedef __int128 Wide;

// Rectangles in 64 bits: edges moved by the proportional mapping can leave the
// 32-bit range before they are clipped.
struct Rect64 {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    int64_t width() const { return right - left; }
    int64_t height() const { return bottom - top; }
    friend bool operator==(const Rect64&, const Rect64&) = default;
};

Rect64 from(const values::IntRect& r) { return {r.left, r.top, r.right, r.bottom}; }

values::IntRect narrow(const Rect64& r) {
    return {static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), static_cast<int32_t>(r.right),
            static_cast<int32_t>(r.bottom)};
}

Rect64 intersect(const Rect64& a, const Rect64& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Moves each side of r by (t's side - f's side) * r's size / f's size in that
// axis (integer division): r follows f's change into t. f is not empty and t
// lies inside f.
Rect64 mapRect(const Rect64& r, const Rect64& f, const Rect64& t) {
    auto move = [](int64_t side, int64_t delta, int64_t rSize, int64_t fSize) {
        return side + static_cast<int64_t>(Wide{delta} * rSize / fSize);
    };
    return {move(r.left, t.left - f.left, r.width(), f.width()), move(r.top, t.top - f.top, r.height(), f.height()),
            move(r.right, t.right - f.right, r.width(), f.width()),
            move(r.bottom, t.bottom - f.bottom, r.height(), f.height())};
}

bool isDrawableDepth(int32_t depth) { return depth == 8 || depth == 16 || depth == 24 || depth == 32; }

// Quad corners further out than this are not drawn: no destination is that
// large, and their 16.16 arithmetic would overflow.
constexpr double kMaxQuadCoordinate = 16777216.0;

bool quadIsDrawable(const Quad& quad) {
    for (const auto& c : quad.corners)
        if (!(std::fabs(c.h) <= kMaxQuadCoordinate) || !(std::fabs(c.v) <= kMaxQuadCoordinate)) return false;
    return true;
}

// Sampling along one axis from the mapping srcSize onto dstSize: the 16.16
// source position of destination pixel `first` and the step per pixel.
void sampling(int64_t srcStart, int64_t srcSize, int64_t dstStart, int64_t dstSize, int64_t first, int64_t& start,
              int64_t& step) {
    if (srcSize == dstSize) {
        start = (srcStart + first - dstStart) * 65536;
        step = 65536;
        return;
    }
    step = srcSize * 65536 / dstSize;
    const double position = static_cast<double>(srcStart) + static_cast<double>(first - dstStart) *
                                                                static_cast<double>(srcSize) /
                                                                static_cast<double>(dstSize);
    start = static_cast<int64_t>(position * 65536.0);
}

int32_t clampTo(int64_t v, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, low, high));
}

void drawRectGeneral(const CopyPlan& plan) {
    const values::IntRect& area = plan.dstArea;
    const values::IntRect& sa = plan.sampleArea;
    Span span;
    for (int32_t c0 = area.left; c0 < area.right; c0 += Span::kMax) {
        span.x0 = c0;
        span.count = std::min<int32_t>(Span::kMax, area.right - c0);
        const int64_t i0 = c0 - area.left;
        for (int32_t i = 0; i < span.count; ++i)
            span.sx[i] = clampTo((plan.startX + (i0 + i) * plan.stepX) >> 16, sa.left, sa.right - 1);
        span.contiguous = true;
        for (int32_t i = 1; i < span.count; ++i)
            span.contiguous = span.contiguous && span.sx[i] == span.sx[0] + i;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            span.y = y;
            span.sy[0] = clampTo((plan.startY + int64_t{y - area.top} * plan.stepY) >> 16, sa.top, sa.bottom - 1);
            drawSpanGeneral(plan, span);
        }
    }
}

} // namespace

CopyRoute copyPixelsRoute(Image& destination, const Image* source, const CopyParams& params, CopyPaths paths) {
    if (source == nullptr || params.blend <= 0) return CopyRoute::Nothing;
    if (!destination.hasPixels() || !source->hasPixels()) return CopyRoute::Nothing;

    CopyPlan plan;
    plan.dst = &destination;
    plan.src = source;
    plan.blend = std::min(params.blend, 255);
    plan.foreColor = params.foreColor & 0xFFFFFFu;
    plan.bgColor = params.bgColor & 0xFFFFFFu;
    plan.maskOffset = params.maskOffset;
    int32_t ink = params.ink;

    // Masks: only 1 and 8 bits count, an empty matte does not, and inks 52 and
    // 53 read mask levels, which a 1-bit mask does not have.
    const Image* mask = params.maskImage;
    if (mask != nullptr) {
        const bool usable = !mask->emptyMatte() && (mask->depth() == 1 || mask->depth() == 8) &&
                            !(mask->depth() == 1 && (ink == kInkAlphaFromMask || ink == kInkThresholdMask));
        if (!usable) mask = nullptr;
    }
    if (mask == nullptr && (ink == kInkMatte || ink == kInkMask || ink == kInkThresholdMask)) ink = kInkCopy;
    if (plan.blend < 255 && ink != kInkBackgroundTransparent) ink = kInkBlend;
    plan.mask = mask;

    const Rect64 srcBounds{0, 0, source->width(), source->height()};
    const Rect64 dstBounds{0, 0, destination.width(), destination.height()};
    const Rect64 srcRect0 = from(params.srcRect), dstRect0 = from(params.dstRect);
    if (srcRect0.empty() || (!params.quad && dstRect0.empty())) return CopyRoute::Nothing;

    // Only the part of the source that the mask covers is drawn.
    Rect64 srcRect = srcRect0, dstRect = dstRect0;
    if (mask != nullptr) {
        const Rect64 maskArea{params.maskOffset.h, params.maskOffset.v, int64_t{params.maskOffset.h} + mask->width(),
                              int64_t{params.maskOffset.v} + mask->height()};
        const Rect64 area = intersect(intersect(maskArea, srcBounds), srcRect);
        if (area.empty()) return CopyRoute::Nothing;
        if (area != srcRect) {
            if (!params.quad) dstRect = mapRect(dstRect, srcRect, area);
            srcRect = area;
        }
    }

    if (source->depth() == 2 || !isDrawableDepth(destination.depth())) return CopyRoute::Nothing;
    plan.alphaWriteBack = source->depth() == 32 && source->useAlpha();
    plan.coverage = source->depth() == 8 && ink == kInkCoverage;
    if (ink == kInkCopy && destination.depth() >= 16 && !plan.alphaWriteBack &&
        (plan.foreColor != 0 || plan.bgColor != 0xFFFFFFu))
        ink = kInkColourise;
    plan.ink = ink;
    // A 24-bit destination takes plain stores only.
    const bool weighs = plan.alphaWriteBack || plan.coverage ||
                        (mask != nullptr && ink != kInkAlphaFromMask && ink != kInkThresholdMask);
    if (destination.depth() == 24 && weighs) return CopyRoute::Nothing;

    if (params.quad) {
        if (!quadIsDrawable(*params.quad)) return CopyRoute::Nothing;
        plan.sampleArea = narrow(intersect(srcRect, Rect64{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
        drawQuad(plan, *params.quad);
        return CopyRoute::Quad;
    }

    // Clip to the destination, then to the source, each side following the other.
    Rect64 dstClip = intersect(dstRect, dstBounds);
    if (dstClip.empty()) return CopyRoute::Nothing;
    if (dstClip != dstRect) srcRect = intersect(mapRect(srcRect, dstRect, dstClip), srcRect);
    if (srcRect.empty()) return CopyRoute::Nothing;
    const Rect64 srcClip = intersect(srcRect, srcBounds);
    if (srcClip.empty()) return CopyRoute::Nothing;
    if (srcClip != srcRect) dstClip = intersect(mapRect(dstClip, srcRect, srcClip), dstBounds);
    if (dstClip.empty()) return CopyRoute::Nothing;

    plan.dstArea = narrow(dstClip);
    plan.sampleArea = narrow(srcClip);
    // Positions follow the mapping of the rectangles as given, so a clipped draw
    // shows the matching part of the source.
    sampling(srcRect0.left, srcRect0.width(), dstRect0.left, dstRect0.width(), dstClip.left, plan.startX, plan.stepX);
    sampling(srcRect0.top, srcRect0.height(), dstRect0.top, dstRect0.height(), dstClip.top, plan.startY, plan.stepY);
    plan.scaled = srcRect0.width() != dstRect0.width() || srcRect0.height() != dstRect0.height();
    // Source pixels one for one, column for column: what the fast paths take.
    const bool aligned = !plan.scaled && (plan.startX >> 16) == plan.sampleArea.left &&
                         (plan.startY >> 16) == plan.sampleArea.top &&
                         plan.dstArea.right - plan.dstArea.left == plan.sampleArea.right - plan.sampleArea.left &&
                         plan.dstArea.bottom - plan.dstArea.top == plan.sampleArea.bottom - plan.sampleArea.top;
    if (params.clip) {
        // Every pixel left keeps its source position: the start moves by whole
        // steps, and the sampled area (which positions are clamped to) moves
        // only where it lies one for one with the destination.
        const Rect64 area = from(plan.dstArea);
        const Rect64 clipped = intersect(area, from(*params.clip));
        if (clipped.empty()) return CopyRoute::Nothing;
        plan.startX += (clipped.left - area.left) * plan.stepX;
        plan.startY += (clipped.top - area.top) * plan.stepY;
        if (aligned) {
            plan.sampleArea.left += static_cast<int32_t>(clipped.left - area.left);
            plan.sampleArea.top += static_cast<int32_t>(clipped.top - area.top);
            plan.sampleArea.right -= static_cast<int32_t>(area.right - clipped.right);
            plan.sampleArea.bottom -= static_cast<int32_t>(area.bottom - clipped.bottom);
        }
        plan.dstArea = narrow(clipped);
    }

    if (paths == CopyPaths::Fastest && aligned) {
        if (drawRawCopy(plan)) return CopyRoute::RawCopy;
        if (drawPalette8(plan)) return CopyRoute::Palette8;
        if (params.prepared != nullptr && params.prepared->draw(plan)) return CopyRoute::Prepared;
        if (drawDirect16(plan)) return CopyRoute::Direct16;
        if (drawBlend16(plan)) return CopyRoute::Blend16;
    }
    if (paths == CopyPaths::Fastest && drawAlphaOver16(plan)) return CopyRoute::AlphaOver16;
    if (paths == CopyPaths::Fastest && drawWeighed16(plan)) return CopyRoute::Weighed16;
    drawRectGeneral(plan);
    return CopyRoute::General;
}

void copyPixels(Image& destination, const Image* source, const CopyParams& params) {
    copyPixelsRoute(destination, source, params);
}

} // namespace kestrel::graphics
