// The pictures with an alpha channel that sprites stretch and fade (a title's
// logo growing and dimming, say): one pass per pixel instead of the general
// path's runs, and nothing at all for the clear ones.
#include <algorithm>
#include <cstring>

#include "graphics/FastPaths.h"
#include "graphics/Mix.h"
#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

template <bool To565> void drawRows(const CopyPlan& plan) {
    const Image& src = *plan.src;
    Image& dst = *plan.dst;
    const values::IntRect& area = plan.dstArea;
    const values::IntRect& sa = plan.sampleArea;
    const uint32_t blend = static_cast<uint32_t>(plan.blend);
    const bool blended = plan.ink == kInkBlend;
    int32_t columns[Span::kMax];
    for (int32_t c0 = area.left; c0 < area.right; c0 += Span::kMax) {
        const int32_t n = std::min<int32_t>(Span::kMax, area.right - c0);
        const int64_t i0 = c0 - area.left;
        for (int32_t i = 0; i < n; ++i)
            columns[i] = static_cast<int32_t>(
                std::clamp<int64_t>((plan.startX + (i0 + i) * plan.stepX) >> 16, sa.left, sa.right - 1));
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const int32_t sy = static_cast<int32_t>(
                std::clamp<int64_t>((plan.startY + int64_t{y - area.top} * plan.stepY) >> 16, sa.top, sa.bottom - 1));
            const uint8_t* in = src.row(sy);
            uint8_t* out = dst.row(y) + 2 * c0;
            for (int32_t i = 0; i < n; ++i) {
                uint32_t s;
                std::memcpy(&s, in + 4 * columns[i], 4);
                const uint32_t a = s >> 24;
                if (a == 0) continue;
                uint16_t o;
                std::memcpy(&o, out + 2 * i, 2);
                const uint32_t d = To565 ? expand565(o) : expand555(o);
                // The ink's result keeps the source's alpha, which then weighs it.
                const uint32_t r = blended ? mixRgb(d, s, blend) : s;
                const uint32_t c = a == 255 ? r : mixRgb(d, r, a);
                o = To565 ? reduce565(c) : reduce555(c);
                std::memcpy(out + 2 * i, &o, 2);
            }
        }
    }
}

} // namespace

bool drawAlphaOver16(const CopyPlan& plan) {
    const Image& src = *plan.src;
    const Image& dst = *plan.dst;
    // The alpha weighs every pixel; a mask (a sprite's matte) only narrowed the
    // area, which the plan already holds.
    if (!plan.alphaWriteBack || plan.coverage || src.format() != kFormat32) return false;
    if (plan.ink != kInkCopy && plan.ink != kInkBlend) return false;
    if (dst.format() == kFormat565) {
        drawRows<true>(plan);
    } else if (dst.format() == kFormat555) {
        drawRows<false>(plan);
    } else {
        return false;
    }
    return true;
}

} // namespace kestrel::graphics
