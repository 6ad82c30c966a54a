// A 16-bit picture faded onto a destination of the same layout (a sprite's
// blend below 255): eight pixels at a time, each channel weighed exactly as
// mixRgb weighs it after widening to 8 bits.
#include <cstring>

#include "graphics/FastPaths.h"
#include "graphics/Mix.h"
#include "graphics/PixelFormat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel::graphics {

namespace {

template <bool Is565> inline uint16_t blendPixel(uint16_t d, uint16_t s, uint32_t a) {
    if constexpr (Is565) return reduce565(mixRgb(expand565(d), expand565(s), a));
    return reduce555(mixRgb(expand555(d), expand555(s), a));
}

#if defined(__SSE2__)
// d + ((s - d) * a >> 8) in 16-bit lanes, 0 <= a < 255: s - d + 256 is 1..511,
// and ((s - d + 256) * a) >> 8, which is (s - d) * a >> 8 plus a, is the high
// half of (s - d + 256) * 128 times 2a, both below 2^16.
inline __m128i mixChannel(__m128i d, __m128i s, __m128i twoA, __m128i a) {
    const __m128i x = _mm_add_epi16(_mm_sub_epi16(s, d), _mm_set1_epi16(256));
    const __m128i weighed = _mm_mulhi_epu16(_mm_slli_epi16(x, 7), twoA);
    return _mm_sub_epi16(_mm_add_epi16(weighed, d), a);
}

inline __m128i widen5Lanes(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2)); }
inline __m128i widen6Lanes(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 2), _mm_srli_epi16(c, 4)); }

// The three channels of eight pixels, widened to 8 bits.
template <bool Is565> inline void channels(__m128i v, __m128i& r, __m128i& g, __m128i& b) {
    const __m128i five = _mm_set1_epi16(31);
    r = widen5Lanes(_mm_and_si128(_mm_srli_epi16(v, Is565 ? 11 : 10), five));
    g = Is565 ? widen6Lanes(_mm_and_si128(_mm_srli_epi16(v, 5), _mm_set1_epi16(63)))
              : widen5Lanes(_mm_and_si128(_mm_srli_epi16(v, 5), five));
    b = widen5Lanes(_mm_and_si128(v, five));
}
#endif

template <bool Is565> void blendRow(const uint16_t* in, uint16_t* out, int32_t n, uint32_t a) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i aLanes = _mm_set1_epi16(static_cast<int16_t>(a));
    const __m128i twoA = _mm_set1_epi16(static_cast<int16_t>(a * 2));
    for (; i + 8 <= n; i += 8) {
        __m128i sr, sg, sb, dr, dg, db;
        channels<Is565>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), sr, sg, sb);
        channels<Is565>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i)), dr, dg, db);
        const __m128i r = mixChannel(dr, sr, twoA, aLanes);
        const __m128i g = mixChannel(dg, sg, twoA, aLanes);
        const __m128i b = mixChannel(db, sb, twoA, aLanes);
        const __m128i packed = Is565 ? _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
                                                                 _mm_slli_epi16(_mm_srli_epi16(g, 2), 5)),
                                                    _mm_srli_epi16(b, 3))
                                     : _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 10),
                                                                 _mm_slli_epi16(_mm_srli_epi16(g, 3), 5)),
                                                    _mm_srli_epi16(b, 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    for (; i < n; ++i)
        out[i] = blendPixel<Is565>(out[i], in[i], a);
}

} // namespace

bool drawBlend16(const CopyPlan& plan) {
    const Image& src = *plan.src;
    Image& dst = *plan.dst;
    if (dst.depth() != 16 || src.format() != dst.format() || plan.ink != kInkBlend || plan.mask != nullptr ||
        &src == &dst)
        return false;
    const bool is565 = dst.format() == kFormat565;
    const auto a = static_cast<uint32_t>(plan.blend);
    const int32_t width = plan.dstArea.right - plan.dstArea.left;
    for (int32_t j = plan.dstArea.top; j < plan.dstArea.bottom; ++j) {
        const auto* in = reinterpret_cast<const uint16_t*>(src.row(plan.sampleArea.top + j - plan.dstArea.top)) +
                         plan.sampleArea.left;
        auto* out = reinterpret_cast<uint16_t*>(dst.row(j)) + plan.dstArea.left;
        if (is565) {
            blendRow<true>(in, out, width, a);
        } else {
            blendRow<false>(in, out, width, a);
        }
    }
    return true;
}

} // namespace kestrel::graphics
