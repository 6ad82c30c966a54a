/*
 * Draws unscaled rectangles by walking rows of source and destination together, working in the
 * destination's own pixel layout. Each draw function tests its plan before it touches a pixel,
 * then builds a Walk to turn the plan's areas into start positions and a size. One path moves raw
 * bytes, one moves palette indices, and the 16-bit one cuts each row into runs of at most
 * Span::kMax pixels and gives each run to a row helper. Pixels that must be tested after
 * conversion pass through convertRun into a stack buffer first. Nothing here clips, so the areas
 * must already lie inside both images and the mask.
 */
#include "graphics/FastPaths.h"

#include <algorithm>
#include <cstring>

#include "graphics/Mix.h"
#include "graphics/OverLanes.h"
#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

// The unscaled rectangle draw every fast path walks: destination pixel
// (x0 + i, y0 + j) takes source pixel (sx0 + i, sy0 + j).
struct Walk {
    // The size comes from dstArea alone and sampleArea gives only its top left corner, so both
    // areas must have the same size. With dstArea.left 10, dstArea.right 14 and sampleArea.left 3,
    // width is 4 and destination columns 10..13 take source columns 3..6.
    int32_t x0, y0, sx0, sy0, width, height;
    explicit Walk(const CopyPlan& plan)
        : x0(plan.dstArea.left), y0(plan.dstArea.top), sx0(plan.sampleArea.left), sy0(plan.sampleArea.top),
          width(plan.dstArea.right - plan.dstArea.left), height(plan.dstArea.bottom - plan.dstArea.top) {}
};

// The leftmost pixel sits in the top bit of its byte: x = 10 reads byte 1 and shifts it right by
// 5. x must not be negative.
bool maskBitSet(const uint8_t* row, int32_t x) { return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0; }

// The result counts in pixels, so callers add a column to it without doubling.
uint16_t* row16(Image& image, int32_t y) { return reinterpret_cast<uint16_t*>(image.row(y)); }

template <bool To565> inline uint32_t expand16(uint32_t v) { return To565 ? expand565(v) : expand555(v); }
template <bool To565> inline uint16_t reduce16(uint32_t c) { return To565 ? reduce565(c) : reduce555(c); }

// A 16-bit destination pixel weighed towards 32-bit colour `c` by a, through
// 32-bit colour as the general path does.
template <bool To565> inline uint16_t mix16(uint16_t d, uint32_t c, int32_t a) {
    // Callers settle a = 0 and a = 255 before they come here, which spares those pixels the trip
    // through 32 bits.
    return reduce16<To565>(mixRgb(expand16<To565>(d), c, static_cast<uint32_t>(a)));
}

// One 32-bit pixel with alpha over a 16-bit one: weighed in, except that
// alpha 255 stores the source and alpha 0 keeps the destination as it is.
template <bool To565> inline uint16_t over16(uint16_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    // Returning the word itself keeps all 16 bits, including the top bit that 5-5-5 does not use.
    if (a == 0) return d;
    return a == 255 ? reduce16<To565>(s) : reduce16<To565>(mixRgb(expand16<To565>(d), s, a));
}

// Four pixels at a time in vector lanes (U32x4 and I32x4 come with mixRgb).
using U16x4 = uint16_t __attribute__((vector_size(8)));

// Each shift brings the top bits of one channel to their place and the mask drops the rest, alpha
// included. In 5-6-5, 0x00FF8040 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08.
template <bool To565> inline U32x4 reduce16x4(U32x4 c) {
    if constexpr (To565) return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
    return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F);
}

// Repeating the high bits at the bottom spreads the values over the full 0..255: 31 becomes 255
// and 16 becomes 128 | 4 = 132. The lanes come out signed because mixLanes works on signed lanes.
inline I32x4 widen5x4(U32x4 c) { return __builtin_convertvector((c << 3) | (c >> 2), I32x4); }
// The same with six bits: 63 becomes 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
inline I32x4 widen6x4(U32x4 c) { return __builtin_convertvector((c << 2) | (c >> 4), I32x4); }
// A lane mask (all ones or zero per lane) as unsigned lanes, bits unchanged.
inline U32x4 lanesOf(I32x4 mask) {
    U32x4 u;
    std::memcpy(&u, &mask, sizeof u);
    return u;
}

// Pixels 0..3 of `in`, all opaque, stored into `out`.
template <bool To565> inline void storeFour(const uint32_t* in, uint16_t* out) {
    U32x4 s;
    // Copied with memcpy because `in` may start at any pixel and need not be aligned for a vector.
    std::memcpy(&s, in, sizeof s);
    // Each reduced lane already fits in 16 bits, so narrowing loses nothing.
    const U16x4 packed = __builtin_convertvector(reduce16x4<To565>(s), U16x4);
    std::memcpy(out, &packed, sizeof packed);
}

// Pixels 0..3 of `in` over `out`, where some are neither opaque nor clear.
template <bool To565> inline void overFour(const uint32_t* in, uint16_t* out) {
    U32x4 s;
    U16x4 d16;
    std::memcpy(&s, in, sizeof s);
    std::memcpy(&d16, out, sizeof d16);
    // The 16-bit pixels are widened to 32-bit lanes so that each channel can be shifted out and
    // multiplied beside its source channel.
    const U32x4 d = __builtin_convertvector(d16, U32x4);
    const I32x4 a = __builtin_convertvector(s >> 24, I32x4);
    const I32x4 dr = widen5x4(To565 ? (d >> 11) & 31 : (d >> 10) & 31);
    const I32x4 dg = To565 ? widen6x4((d >> 5) & 63) : widen5x4((d >> 5) & 31);
    const I32x4 db = widen5x4(d & 31);
    const U32x4 r = __builtin_convertvector(mixLanes(dr, __builtin_convertvector((s >> 16) & 255, I32x4), a), U32x4);
    const U32x4 g = __builtin_convertvector(mixLanes(dg, __builtin_convertvector((s >> 8) & 255, I32x4), a), U32x4);
    const U32x4 b = __builtin_convertvector(mixLanes(db, __builtin_convertvector(s & 255, I32x4), a), U32x4);
    // All four lanes are weighed, even those whose result is thrown away below; that is cheaper to
    // express in lanes than a branch per pixel.
    const U32x4 weighed = reduce16x4<To565>(r << 16 | g << 8 | b);
    const U32x4 opaque = lanesOf(a == 255);
    const U32x4 clear = lanesOf(a == 0);
    // The masks do what the branches of over16 do: alpha 255 takes the reduced source, alpha 0 the
    // untouched word, the rest the weighed value. A lane is in at most one of the two masks, so
    // the three parts never overlap and can be joined with |.
    const U32x4 result = (reduce16x4<To565>(s) & opaque) | (d & clear) | (weighed & ~(opaque | clear));
    const U16x4 packed = __builtin_convertvector(result, U16x4);
    std::memcpy(out, &packed, sizeof packed);
}

// One row of a 32-bit source with alpha. Groups of four that are all opaque or
// all clear are settled at once.
template <bool To565> void alphaRow(const uint32_t* in, uint16_t* out, int32_t n) {
    // All loops share i, and each goes on where the wider one before it stopped. With only the
    // SSE2 loop compiled in, n = 23 is done as two groups of eight, one of four and three single
    // pixels.
    int32_t i = 0;
#if defined(KESTREL_OVER_LANES_AVX2)
    // If this answers no, i is still 0 and the narrower loops below do the whole row.
    if (hasAvx2Lanes()) {
        for (; i + 16 <= n; i += 16)
            overSixteen<To565>(in + i, out + i, false, 0);
    }
#endif
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        // Folding the pixels with & and | tests eight alphas at once: the top byte of `any` is 0
        // only if every alpha is 0, and that of `all` is 255 only if every alpha is 255. Alphas of
        // 128 and 255 give 128 and 255, so such a group is weighed.
        uint32_t all = in[i], any = in[i];
        for (int k = 1; k < 8; ++k) {
            all &= in[i + k];
            any |= in[i + k];
        }
        if ((any >> 24) == 0) continue;
        if ((all >> 24) == 255) {
            storeFour<To565>(in + i, out + i);
            storeFour<To565>(in + i + 4, out + i + 4);
        } else {
            overEight<To565>(in + i, out + i, false, _mm_setzero_si128());
        }
    }
#endif
    // After the SSE2 loop at most one group of four is left; without that loop this one does the
    // row except for its last 0 to 3 pixels.
    for (; i + 4 <= n; i += 4) {
        const uint32_t all = in[i] & in[i + 1] & in[i + 2] & in[i + 3];
        const uint32_t any = in[i] | in[i + 1] | in[i + 2] | in[i + 3];
        if ((any >> 24) == 0) continue;
        if ((all >> 24) == 255) {
            storeFour<To565>(in + i, out + i);
        } else {
            overFour<To565>(in + i, out + i);
        }
    }
    for (; i < n; ++i)
        out[i] = over16<To565>(out[i], in[i]);
}

// One row of coverages of the foreground colour (text: 0 covers, 255 leaves
// the pixel). Eight bytes that all leave or all cover are settled at once.
template <bool To565>
void coverageRow(const uint8_t* in, uint16_t* out, int32_t n, uint32_t foreColor, uint16_t fore16) {
    const auto one = [&](int32_t i) {
        // The byte is turned round into a weight for the foreground: 0 becomes 255 and stores
        // fore16 outright, 64 becomes 191 and is mixed, 255 becomes 0 and leaves the pixel.
        const int32_t a = 255 - in[i];
        if (a == 255) {
            out[i] = fore16;
        } else if (a != 0) {
            out[i] = mix16<To565>(out[i], foreColor, a);
        }
    };
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        // Byte order does not matter here, since the word is only compared with all ones and all
        // zeros.
        std::memcpy(&eight, in + i, sizeof eight);
        if (eight == ~uint64_t{0}) continue;
        if (eight == 0) {
            std::fill_n(out + i, 8, fore16);
            continue;
        }
        // A mixed group is done pixel by pixel, each taking its own branch.
        for (int32_t k = i; k < i + 8; ++k)
            one(k);
    }
    for (; i < n; ++i)
        one(i);
}

// Stores in[i] wherever it is not `key`, eight pixels at a time (the
// compiler's vector extension, which becomes SSE2 or NEON code).
inline void storeUnlessKey(uint16_t* out, const uint16_t* in, int32_t n, uint16_t key) {
    using U16x8 = uint16_t __attribute__((vector_size(16)));
    const U16x8 keys = {key, key, key, key, key, key, key, key};
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        U16x8 s, d;
        std::memcpy(&s, in + i, sizeof s);
        std::memcpy(&d, out + i, sizeof d);
        // The comparison gives a full mask per lane and ?: picks by it. All eight destination
        // words are written, those at key pixels with the value just read from them.
        const U16x8 r = s == keys ? d : s;
        std::memcpy(out + i, &r, sizeof r);
    }
    for (; i < n; ++i)
        if (in[i] != key) out[i] = in[i];
}

// One row of an 8-bit source keyed by index: every pixel but the key's is
// stored through the 16-bit table.
inline void keyedIndexRow(const uint8_t* in, uint16_t* out, int32_t n, const uint16_t* table, uint32_t key) {
    for (int32_t i = 0; i < n; ++i)
        out[i] = in[i] != key ? table[in[i]] : out[i];
}

} // namespace

uint32_t nearestToColour(const Palette& palette, uint32_t colour) {
    // The top byte of `colour` is left out, so an alpha value there cannot sway the match.
    return palette.nearestIndex(static_cast<int32_t>((colour >> 16) & 0xFF), static_cast<int32_t>((colour >> 8) & 0xFF),
                                static_cast<int32_t>(colour & 0xFF));
}

// `row` is the start of the row and sx is applied here, because a 1- or 4-bit pixel may begin
// inside a byte and cannot be pointed at. Results go to out[0] onwards, whatever sx is.
void convertRun(const Image& src, const uint8_t* row, int32_t sx, int32_t n, bool to565, uint16_t* out) {
    switch (src.format()) {
    case kFormat1:
    case kFormat4:
    case kFormat8: {
        // The table already holds the palette in the wanted layout, so a pixel costs one lookup
        // and no colour arithmetic.
        const uint16_t* table = to565 ? src.palette().table565() : src.palette().table555();
        if (src.depth() == 8) {
            for (int32_t i = 0; i < n; ++i)
                out[i] = table[row[sx + i]];
        } else if (src.depth() == 4) {
            for (int32_t i = 0; i < n; ++i) {
                const int32_t x = sx + i;
                // Even columns are in the high half of the byte: x = 5 reads the low half of byte
                // 2.
                out[i] = table[(x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F];
            }
        } else {
            for (int32_t i = 0; i < n; ++i)
                out[i] = table[maskBitSet(row, sx + i) ? 1 : 0];
        }
        break;
    }
    case kFormat555: {
        const auto* p = reinterpret_cast<const uint16_t*>(row) + sx;
        if (to565) {
            for (int32_t i = 0; i < n; ++i)
                out[i] = convert555To565(p[i]);
        } else {
            // The unused top bit is cleared so that equal colours are equal words, which the key
            // comparison in drawDirect16 relies on: 0xFC00 becomes 0x7C00.
            for (int32_t i = 0; i < n; ++i)
                out[i] = static_cast<uint16_t>(p[i] & 0x7FFF);
        }
        break;
    }
    case kFormat565: {
        const auto* p = reinterpret_cast<const uint16_t*>(row) + sx;
        if (to565) {
            std::memcpy(out, p, static_cast<size_t>(n) * 2);
        } else {
            for (int32_t i = 0; i < n; ++i)
                out[i] = convert565To555(p[i]);
        }
        break;
    }
    case kFormat24: {
        const uint8_t* p = row + ptrdiff_t{sx} * 3;
        for (int32_t i = 0; i < n; ++i, p += 3) {
            // The bytes are stored blue, green, red.
            const uint32_t c = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            out[i] = to565 ? reduce565(c) : reduce555(c);
        }
        break;
    }
    default: {
        // Alpha has no say here; drawDirect16 sends plans with alphaWriteBack to alphaRow instead.
        const auto* p = reinterpret_cast<const uint32_t*>(row) + sx;
        if (to565) {
            for (int32_t i = 0; i < n; ++i)
                out[i] = reduce565(p[i]);
        } else {
            for (int32_t i = 0; i < n; ++i)
                out[i] = reduce555(p[i]);
        }
        break;
    }
    }
}

namespace {

// Stores conv[i] where the 1-bit mask is clear (eight pixels per mask byte
// where they line up) and, with `keyed`, where keyed(i) is false.
template <class Keyed>
void storeThroughBits(uint16_t* out, const uint16_t* conv, int32_t n, const uint8_t* maskRow, int32_t mx0,
                      Keyed keyed) {
    int32_t i = 0;
    while (i < n) {
        const int32_t mx = mx0 + i;
        // Whole bytes are tried only where the mask column is a multiple of 8. With mx0 = 5 and n
        // = 20, pixels 0..2 go singly, 3..10 and 11..18 can each go by one mask byte, and pixel 19
        // goes singly.
        if ((mx & 7) == 0 && i + 8 <= n) {
            const uint8_t bits = maskRow[mx >> 3];
            if (bits == 0xFF) {
                i += 8;
                continue;
            }
            if (bits == 0) {
                for (int32_t k = i; k < i + 8; ++k)
                    if (!keyed(k)) out[k] = conv[k];
                i += 8;
                continue;
            }
        }
        // A byte with both kinds of bits also ends up here. Moving on by one breaks the alignment,
        // so its other seven pixels follow singly until the next byte starts.
        if (!maskBitSet(maskRow, mx) && !keyed(i)) out[i] = conv[i];
        ++i;
    }
}

} // namespace

bool drawRawCopy(const CopyPlan& plan) {
    const Image& src = *plan.src;
    Image& dst = *plan.dst;
    // Depths below 8 are refused because their rows cannot be addressed by whole bytes per pixel.
    if (src.format() != dst.format() || plan.ink != kInkCopy || plan.alphaWriteBack || plan.coverage ||
        plan.mask != nullptr || src.depth() < 8)
        return false;
    // Indices mean the same colours only within one palette. Palettes are shared objects, so
    // comparing addresses is enough.
    if (src.depth() == 8 && &src.palette() != &dst.palette()) return false;
    const Walk w(plan);
    const size_t bytesPerPixel = static_cast<size_t>(src.depth() / 8);
    const size_t rowBytes = static_cast<size_t>(w.width) * bytesPerPixel;
    // Whole rows of two different images lie back to back: one block (rows are
    // bottom-up, so the block starts at the last row).
    if (&src != &dst && rowBytes == static_cast<size_t>(src.stride()) && src.stride() == dst.stride()) {
        std::memcpy(dst.row(w.y0 + w.height - 1), src.row(w.sy0 + w.height - 1),
                    rowBytes * static_cast<size_t>(w.height));
        return true;
    }
    for (int32_t j = 0; j < w.height; ++j)
        std::memmove(dst.row(w.y0 + j) + static_cast<size_t>(w.x0) * bytesPerPixel,
                     src.row(w.sy0 + j) + static_cast<size_t>(w.sx0) * bytesPerPixel, rowBytes);
    return true;
}

bool drawPalette8(const CopyPlan& plan) {
    const Image& src = *plan.src;
    Image& dst = *plan.dst;
    if (src.depth() != 8 || dst.depth() != 8 || &src.palette() != &dst.palette() || plan.blend != 255) return false;
    const bool copies = plan.ink == kInkCopy || plan.ink == kInkMatte || plan.ink == kInkMask;
    const bool keyed = plan.ink == kInkBackgroundTransparent;
    // A mask must be 1 bit deep and goes only with the copying inks; ink 36 is served only without
    // one.
    if (plan.mask != nullptr ? !(copies && plan.mask->depth() == 1) : !(copies || keyed)) return false;

    const Walk w(plan);
    // The key is a single index, so another palette entry with the same colour is still drawn.
    const uint32_t key = keyed ? nearestToColour(src.palette(), plan.bgColor) : 0;
    for (int32_t j = 0; j < w.height; ++j) {
        const uint8_t* in = src.row(w.sy0 + j) + w.sx0;
        uint8_t* out = dst.row(w.y0 + j) + w.x0;
        if (plan.mask != nullptr) {
            // The mask lies in source coordinates, moved by maskOffset: source column 12 with an
            // offset of 4 uses mask column 8. A set bit keeps the destination pixel.
            const uint8_t* maskRow = plan.mask->row(w.sy0 + j - plan.maskOffset.v);
            const int32_t mx0 = w.sx0 - plan.maskOffset.h;
            for (int32_t i = 0; i < w.width; ++i)
                if (!maskBitSet(maskRow, mx0 + i)) out[i] = in[i];
        } else if (keyed) {
            for (int32_t i = 0; i < w.width; ++i)
                if (in[i] != key) out[i] = in[i];
        } else {
            std::memmove(out, in, static_cast<size_t>(w.width));
        }
    }
    return true;
}

bool drawDirect16(const CopyPlan& plan) {
    const Image& src = *plan.src;
    Image& dst = *plan.dst;
    if (dst.depth() != 16 || plan.blend != 255) return false;
    const bool to565 = dst.format() == kFormat565;
    const int32_t ink = plan.ink;
    const Image* mask = plan.mask;
    const bool alpha = plan.alphaWriteBack;
    switch (ink) {
    case kInkCopy:
    case kInkMatte:
    case kInkMask:
    case kInkBackgroundTransparent:
    case kInkCoverage:
    case kInkThresholdMask:
        break;
    default:
        return false;
    }
    // alphaRow knows neither keys nor masks, so alpha is accepted only for a plain copy.
    if (alpha && (ink != kInkCopy || mask != nullptr)) return false;
    // Coverage ignores the mask; otherwise 8-bit masks only for 5-6-5 onto
    // 5-6-5 with inks 9 and 53.
    if (mask != nullptr && mask->depth() == 8 && !plan.coverage &&
        !(src.format() == kFormat565 && to565 && (ink == kInkMask || ink == kInkThresholdMask)))
        return false;

    const Walk w(plan);
    const uint16_t fore16 = to565 ? reduce565(plan.foreColor) : reduce555(plan.foreColor);
    // Comparing in 16 bits makes colours that reduce to the same word count as the key alike: in
    // 5-6-5 both 0xFFFFFF and 0xF8FCF8 become 0xFFFF.
    const uint16_t key16 = to565 ? reduce565(plan.bgColor) : reduce555(plan.bgColor);
    const uint32_t threshold = plan.bgColor & 0xFF;
    const bool keyed = ink == kInkBackgroundTransparent;
    const bool keyByIndex = keyed && src.depth() == 8;
    // An 8-bit source is keyed before the table lookup, by index; the other formats are keyed by
    // their converted colour.
    const uint32_t keyIndex = keyByIndex ? nearestToColour(src.palette(), plan.bgColor) : 0;
    const uint16_t* table = src.depth() <= 8 ? (to565 ? src.palette().table565() : src.palette().table555()) : nullptr;
    const bool maskBits = mask != nullptr && mask->depth() == 1 && !plan.coverage;
    const bool maskLevels = mask != nullptr && mask->depth() == 8 && !plan.coverage;
    // Holds one converted run, which is why rows are cut at Span::kMax.
    uint16_t conv[Span::kMax];

    for (int32_t j = 0; j < w.height; ++j) {
        const uint8_t* srow = src.row(w.sy0 + j);
        uint16_t* drow = row16(dst, w.y0 + j) + w.x0;
        const uint8_t* maskRow = mask != nullptr && !plan.coverage ? mask->row(w.sy0 + j - plan.maskOffset.v) : nullptr;
        for (int32_t c = 0; c < w.width; c += Span::kMax) {
            const int32_t n = std::min(Span::kMax, w.width - c);
            const int32_t sx = w.sx0 + c;
            uint16_t* out = drow + c;
            const int32_t mx0 = sx - plan.maskOffset.h;
            // Coverage comes first because the source bytes are then weights and not colours, and
            // must not reach convertRun.
            if (plan.coverage) {
                if (to565) {
                    coverageRow<true>(srow + sx, out, n, plan.foreColor, fore16);
                } else {
                    coverageRow<false>(srow + sx, out, n, plan.foreColor, fore16);
                }
                continue;
            }
            if (alpha) {
                const auto* p = reinterpret_cast<const uint32_t*>(srow) + sx;
                if (to565) {
                    alphaRow<true>(p, out, n);
                } else {
                    alphaRow<false>(p, out, n);
                }
                continue;
            }
            if (keyByIndex && mask == nullptr) {
                keyedIndexRow(srow + sx, out, n, table, keyIndex);
                continue;
            }
            if (!keyed && mask == nullptr) {
                // With nothing to test per pixel, the run is converted straight into the
                // destination without passing through conv.
                convertRun(src, srow, sx, n, to565, out);
                continue;
            }
            if (keyed && mask == nullptr) {
                // A 5-6-5 source is compared as it stands (5-5-5 pixels lose
                // their unused top bit first).
                const bool sameLayout = to565 && src.format() == kFormat565;
                if (!sameLayout) convertRun(src, srow, sx, n, to565, conv);
                storeUnlessKey(out, sameLayout ? reinterpret_cast<const uint16_t*>(srow) + sx : conv, n, key16);
                continue;
            }
            convertRun(src, srow, sx, n, to565, conv);
            // Reads conv, so it may be called only after the conversion above.
            auto isKey = [&](int32_t i) {
                if (!keyed) return false;
                return keyByIndex ? srow[sx + i] == keyIndex : conv[i] == key16;
            };
            if (maskBits) {
                storeThroughBits(out, conv, n, maskRow, mx0, isKey);
            } else if (maskLevels) {
                const uint8_t* levels = maskRow + mx0;
                if (ink == kInkThresholdMask) {
                    // Low levels draw: with a threshold of 128, levels 0..128 store the pixel and
                    // 129..255 leave it.
                    for (int32_t i = 0; i < n; ++i)
                        if (levels[i] <= threshold) out[i] = conv[i];
                } else {
                    for (int32_t i = 0; i < n; ++i) {
                        const int32_t a = 255 - levels[i];
                        if (a == 255) {
                            out[i] = conv[i];
                        } else if (a != 0) {
                            // The layout is fixed to 5-6-5 because the test at the top lets 8-bit
                            // masks through for no other. A level of 55 gives the source a weight
                            // of 200.
                            out[i] = mix16<true>(out[i], expand565(conv[i]), a);
                        }
                    }
                }
            } else {
                for (int32_t i = 0; i < n; ++i)
                    if (!isKey(i)) out[i] = conv[i];
            }
        }
    }
    return true;
}

} // namespace kestrel::graphics
