#pragma once
// Eight 16-bit pixels at once in 16-bit lanes (SSE2), with the arithmetic of
// mixRgb to the bit: their channels, their weighing and eight 32-bit colours
// with alpha over them. Internal to the pixel
// copier; without SSE2 the callers keep their four-lane or scalar code.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace kestrel::graphics {

inline constexpr bool kHasOverLanes = true;

// d + ((s - d) * a >> 8) per lane, 0 <= d, s, a <= 255: s - d + 256 is 1..511,
// and ((s - d + 256) * a) >> 8, which is (s - d) * a >> 8 plus a, is the high
// half of (s - d + 256) * 128 times 2a, both below 2^16.
inline __m128i mixLanes16(__m128i d, __m128i s, __m128i a) {
    const __m128i x = _mm_add_epi16(_mm_sub_epi16(s, d), _mm_set1_epi16(256));
    const __m128i weighed = _mm_mulhi_epu16(_mm_slli_epi16(x, 7), _mm_slli_epi16(a, 1));
    return _mm_sub_epi16(_mm_add_epi16(weighed, d), a);
}

// Byte `shift / 8` of eight 32-bit colours, as 16-bit lanes.
inline __m128i byteLanes(__m128i low, __m128i high, int shift) {
    const __m128i mask = _mm_set1_epi32(255);
    const __m128i count = _mm_cvtsi32_si128(shift);
    return _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(low, count), mask),
                           _mm_and_si128(_mm_srl_epi32(high, count), mask));
}

inline __m128i widen5Lanes16(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2)); }
inline __m128i widen6Lanes16(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 2), _mm_srli_epi16(c, 4)); }

// The three channels of eight 16-bit pixels (5-6-5 or 5-5-5), widened to 8 bits.
template <bool Is565> inline void channelLanes16(__m128i v, __m128i& r, __m128i& g, __m128i& b) {
    const __m128i five = _mm_set1_epi16(31);
    r = widen5Lanes16(_mm_and_si128(_mm_srli_epi16(v, Is565 ? 11 : 10), five));
    g = Is565 ? widen6Lanes16(_mm_and_si128(_mm_srli_epi16(v, 5), _mm_set1_epi16(63)))
              : widen5Lanes16(_mm_and_si128(_mm_srli_epi16(v, 5), five));
    b = widen5Lanes16(_mm_and_si128(v, five));
}

// Eight pixels' 8-bit channels reduced to 5-6-5 or 5-5-5.
template <bool To565> inline __m128i packLanes16(__m128i r, __m128i g, __m128i b) {
    if constexpr (To565)
        return _mm_or_si128(
            _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11), _mm_slli_epi16(_mm_srli_epi16(g, 2), 5)),
            _mm_srli_epi16(b, 3));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 10), _mm_slli_epi16(_mm_srli_epi16(g, 3), 5)),
                        _mm_srli_epi16(b, 3));
}

// s[0..7] over out[0..7]: a clear colour keeps the pixel, an opaque one (after
// the blend, when `blended`) replaces it, any other is weighed in by its alpha.
template <bool To565> inline void overEight(const uint32_t* s, uint16_t* out, bool blended, __m128i blend) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
    const __m128i a = _mm_packs_epi32(_mm_srli_epi32(low, 24), _mm_srli_epi32(high, 24));
    __m128i sr = byteLanes(low, high, 16), sg = byteLanes(low, high, 8), sb = byteLanes(low, high, 0);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    __m128i dr, dg, db;
    channelLanes16<To565>(d, dr, dg, db);
    if (blended) {
        sr = mixLanes16(dr, sr, blend);
        sg = mixLanes16(dg, sg, blend);
        sb = mixLanes16(db, sb, blend);
    }
    const __m128i opaque = _mm_cmpeq_epi16(a, _mm_set1_epi16(255));
    const __m128i clear = _mm_cmpeq_epi16(a, _mm_setzero_si128());
    auto pick = [&](__m128i dc, __m128i sc) {
        const __m128i mixed = mixLanes16(dc, sc, a);
        return _mm_or_si128(_mm_and_si128(opaque, sc), _mm_andnot_si128(opaque, mixed));
    };
    const __m128i r = pick(dr, sr), g = pick(dg, sg), b = pick(db, sb);
    const __m128i packed = packLanes16<To565>(r, g, b);
    const __m128i result = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
}

} // namespace kestrel::graphics

#else

namespace kestrel::graphics {
inline constexpr bool kHasOverLanes = false;
} // namespace kestrel::graphics

#endif
