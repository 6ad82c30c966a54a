// The pictures with an alpha channel that sprites stretch and fade (a title's
// logo growing and dimming, say): one pass per pixel instead of the general
// path's runs, and nothing at all for the clear ones.
#include <algorithm>
#include <cstring>

#include "graphics/FastPaths.h"
#include "graphics/Mix.h"
#include "graphics/OverLanes.h"
#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

// The 16-bit pixels of four lanes as 32-bit colours (the alpha byte 0), and back.
template <bool To565> U32x4 expandLanes(U32x4 v) {
    const U32x4 r = (v >> (To565 ? 11 : 10)) & 31;
    const U32x4 g = To565 ? (v >> 5) & 63 : (v >> 5) & 31;
    const U32x4 b = v & 31;
    const U32x4 g8 = To565 ? (g << 2) | (g >> 4) : (g << 3) | (g >> 2);
    return ((r << 3) | (r >> 2)) << 16 | g8 << 8 | ((b << 3) | (b >> 2));
}

template <bool To565> U32x4 reduceLanes(U32x4 c) {
    if (To565) return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
}

// One pixel: the ink's result keeps the source's alpha, which then weighs it.
template <bool To565> void onePixel(uint32_t s, uint8_t* out, bool blended, uint32_t blend) {
    const uint32_t a = s >> 24;
    if (a == 0) return;
    uint16_t o;
    std::memcpy(&o, out, 2);
    const uint32_t d = To565 ? expand565(o) : expand555(o);
    const uint32_t r = blended ? mixRgb(d, s, blend) : s;
    const uint32_t c = a == 255 ? r : mixRgb(d, r, a);
    o = To565 ? reduce565(c) : reduce555(c);
    std::memcpy(out, &o, 2);
}

template <bool To565> void drawRows(const CopyPlan& plan) {
    const Image& src = *plan.src;
    Image& dst = *plan.dst;
    const values::IntRect& area = plan.dstArea;
    const values::IntRect& sa = plan.sampleArea;
    const uint32_t blend = static_cast<uint32_t>(plan.blend);
    const bool blended = plan.ink == kInkBlend;
    const I32x4 blendLanes = {plan.blend, plan.blend, plan.blend, plan.blend};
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
            int32_t i = 0;
#if defined(__SSE2__)
            const __m128i blend16 = _mm_set1_epi16(static_cast<int16_t>(plan.blend));
            for (; i + 8 <= n; i += 8) {
                uint32_t gathered[8];
                uint32_t any = 0;
                for (int k = 0; k < 8; ++k) {
                    std::memcpy(&gathered[k], in + 4 * columns[i + k], 4);
                    any |= gathered[k];
                }
                if ((any >> 24) == 0) continue;
                overEight<To565>(gathered, reinterpret_cast<uint16_t*>(out + 2 * i), blended, blend16);
            }
#endif
            // Four at a time: the same arithmetic in lanes (Mix.h), clear
            // quartets skipped at once.
            for (; i + 4 <= n; i += 4) {
                uint32_t gathered[4];
                for (int k = 0; k < 4; ++k)
                    std::memcpy(&gathered[k], in + 4 * columns[i + k], 4);
                U32x4 sv;
                std::memcpy(&sv, gathered, sizeof sv);
                const U32x4 a = sv >> 24;
                if ((a[0] | a[1] | a[2] | a[3]) == 0) continue;
                uint16_t o[4];
                std::memcpy(o, out + 2 * i, sizeof o);
                const U32x4 d = expandLanes<To565>(U32x4{o[0], o[1], o[2], o[3]});
                const U32x4 r = blended ? mixRgbLanes(d, sv, blendLanes) : sv;
                const U32x4 mixed = mixRgbLanes(d, r, __builtin_convertvector(a, I32x4));
                const U32x4 c = reduceLanes<To565>(a == 255 ? r : mixed);
                for (int k = 0; k < 4; ++k)
                    if (a[k] != 0) o[k] = static_cast<uint16_t>(c[k]);
                std::memcpy(out + 2 * i, o, sizeof o);
            }
            for (; i < n; ++i) {
                uint32_t sp;
                std::memcpy(&sp, in + 4 * columns[i], 4);
                onePixel<To565>(sp, out + 2 * i, blended, blend);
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
