// Pictures weighed onto a 16-bit destination, stretched or not: those with
// an alpha channel (a title's logo growing and dimming, say), and those
// weighed by a mask or a blend (a sprite faded and drawn through its matte).
// Each row's source colours are gathered with their weight as the alpha byte,
// then weighed in one pass per pixel instead of the general path's runs, and
// nothing at all is done for the clear ones.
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
template <bool To565> void onePixel(uint32_t s, uint16_t* out, bool blended, uint32_t blend) {
    const uint32_t a = s >> 24;
    if (a == 0) return;
    const uint32_t d = To565 ? expand565(*out) : expand555(*out);
    const uint32_t r = blended ? mixRgb(d, s, blend) : s;
    const uint32_t c = a == 255 ? r : mixRgb(d, r, a);
    *out = To565 ? reduce565(c) : reduce555(c);
}

// n colours with their weights as alpha over out[0..n-1], faded by `blend`
// first when `blended`. in[n..n+7] are clear.
template <bool To565> void overRow(const uint32_t* in, uint16_t* out, int32_t n, bool blended, int32_t blend) {
#if defined(__SSE2__)
    const __m128i blend16 = _mm_set1_epi16(static_cast<int16_t>(blend));
    const auto anyShown = [in](int32_t from) {
        uint32_t any = 0;
        for (int k = 0; k < 8; ++k)
            any |= in[from + k];
        return (any >> 24) != 0;
    };
    int32_t i = 0;
#if defined(KESTREL_OVER_LANES_AVX2)
    if (hasAvx2Lanes()) {
        for (; i + 16 <= n; i += 16)
            overSixteen<To565>(in + i, out + i, blended, blend);
    }
#endif
    for (; i + 8 <= n; i += 8)
        if (anyShown(i)) overEight<To565>(in + i, out + i, blended, blend16);
    // The last few as eight, the clear ones after them over a copy.
    if (i < n && anyShown(i)) {
        uint16_t last[8] = {};
        const auto bytes = sizeof(uint16_t) * static_cast<size_t>(n - i);
        std::memcpy(last, out + i, bytes);
        overEight<To565>(in + i, last, blended, blend16);
        std::memcpy(out + i, last, bytes);
    }
#else
    // Four at a time: the same arithmetic in lanes (Mix.h), clear quartets
    // skipped at once.
    int32_t i = 0;
    const I32x4 blendLanes = {blend, blend, blend, blend};
    for (; i + 4 <= n; i += 4) {
        U32x4 sv;
        std::memcpy(&sv, in + i, sizeof sv);
        const U32x4 a = sv >> 24;
        if ((a[0] | a[1] | a[2] | a[3]) == 0) continue;
        uint16_t o[4];
        std::memcpy(o, out + i, sizeof o);
        const U32x4 d = expandLanes<To565>(U32x4{o[0], o[1], o[2], o[3]});
        const U32x4 r = blended ? mixRgbLanes(d, sv, blendLanes) : sv;
        const U32x4 mixed = mixRgbLanes(d, r, __builtin_convertvector(a, I32x4));
        const U32x4 c = reduceLanes<To565>(a == 255 ? r : mixed);
        for (int k = 0; k < 4; ++k)
            if (a[k] != 0) o[k] = static_cast<uint16_t>(c[k]);
        std::memcpy(out + i, o, sizeof o);
    }
    for (; i < n; ++i)
        onePixel<To565>(in[i], out + i, blended, static_cast<uint32_t>(blend));
#endif
}

// The source colours of one row, with their weights as alpha: after
// `gather.columns(columns, n)` names the source columns of up to Span::kMax
// destination pixels, `gather.row(sy, colours)` fills colours[0..n-1] from
// source row sy.
template <bool To565, class Gather> void drawRows(const CopyPlan& plan, Gather& gather) {
    Image& dst = *plan.dst;
    const values::IntRect& area = plan.dstArea;
    const values::IntRect& sa = plan.sampleArea;
    // Inks 0, 8 and 9 below 255 have become ink 32; ink 36 fades as it is.
    const bool blended = plan.blend < 255;
    int32_t columns[Span::kMax];
    uint32_t colours[Span::kMax + 8];
    for (int32_t c0 = area.left; c0 < area.right; c0 += Span::kMax) {
        const int32_t n = std::min<int32_t>(Span::kMax, area.right - c0);
        std::fill_n(colours + n, 8, 0u);
        const int64_t i0 = c0 - area.left;
        for (int32_t i = 0; i < n; ++i)
            columns[i] = static_cast<int32_t>(
                std::clamp<int64_t>((plan.startX + (i0 + i) * plan.stepX) >> 16, sa.left, sa.right - 1));
        gather.columns(columns, n);
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const int32_t sy = static_cast<int32_t>(
                std::clamp<int64_t>((plan.startY + int64_t{y - area.top} * plan.stepY) >> 16, sa.top, sa.bottom - 1));
            gather.row(sy, colours);
            overRow<To565>(colours, reinterpret_cast<uint16_t*>(dst.row(y)) + c0, n, blended, plan.blend);
        }
    }
}

template <class Gather> bool drawOnto16(const CopyPlan& plan, Gather& gather) {
    if (plan.dst->format() == kFormat565) {
        drawRows<true>(plan, gather);
    } else if (plan.dst->format() == kFormat555) {
        drawRows<false>(plan, gather);
    } else {
        return false;
    }
    return true;
}

// A source pixel as the general path reads it, without its alpha byte.
template <int32_t Format> uint32_t colourAt(const uint8_t* row, int32_t x, const uint32_t* palette) {
    if constexpr (Format == kFormat8) {
        return palette[row[x]] & 0xFFFFFFu;
    } else if constexpr (Format == kFormat24) {
        const uint8_t* p = row + ptrdiff_t{x} * 3;
        return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    } else if constexpr (Format == kFormat32) {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v & 0xFFFFFFu;
    } else {
        uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        return (Format == kFormat565 ? expand565(v) : expand555(v)) & 0xFFFFFFu;
    }
}

// The colours of a source without alpha, weighed by the mask: 255 less the
// mask's level (a set bit of a 1-bit mask is level 255, as is a place outside
// the mask); ink 36 leaves the pixels of exactly the background colour.
template <int32_t Format> class WeighedColours {
  public:
    explicit WeighedColours(const CopyPlan& plan)
        : plan_(plan), palette_(plan.src->palette().drawColours()), keyed_(plan.ink == kInkBackgroundTransparent),
          key_(plan.bgColor & 0xFFFFFFu) {}

    // Where each column falls in the mask's rows, found once for all rows.
    void columns(const int32_t* columns, int32_t n) {
        columns_ = columns;
        n_ = n;
        const Image* mask = plan_.mask;
        if (mask == nullptr) return;
        // The columns rise from left to right: when the first and the last
        // lie inside the mask, all do.
        const int64_t first = int64_t{columns[0]} - plan_.maskOffset.h;
        const int64_t last = int64_t{columns[n - 1]} - plan_.maskOffset.h;
        inside_ = first >= 0 && last < mask->width();
        for (int32_t i = 0; i < n; ++i) {
            const int64_t mx = int64_t{columns[i]} - plan_.maskOffset.h;
            const bool in = mx >= 0 && mx < mask->width();
            const int32_t x = in ? static_cast<int32_t>(mx) : 0;
            maskByte_[i] = mask->depth() == 1 ? x >> 3 : x;
            maskBit_[i] = static_cast<uint8_t>(!in ? 0u : mask->depth() == 1 ? 0x80u >> (x & 7) : 0xFFu);
        }
    }

    void row(int32_t sy, uint32_t* colours) const {
        const uint8_t* in = plan_.src->row(sy);
        const Image* mask = plan_.mask;
        if (mask == nullptr) {
            fill(in, colours, [](int32_t) { return uint32_t{255}; });
            return;
        }
        const int64_t my = int64_t{sy} - plan_.maskOffset.v;
        if (my < 0 || my >= mask->height()) {
            std::fill_n(colours, n_, 0u);
            return;
        }
        const uint8_t* levels = mask->row(static_cast<int32_t>(my));
        if (mask->depth() == 1 && inside_) {
            fill(in, colours, [&](int32_t i) { return (levels[maskByte_[i]] & maskBit_[i]) != 0 ? 0u : 255u; });
        } else if (mask->depth() == 1) {
            fill(in, colours, [&](int32_t i) {
                return maskBit_[i] == 0 || (levels[maskByte_[i]] & maskBit_[i]) != 0 ? 0u : 255u;
            });
        } else {
            fill(in, colours, [&](int32_t i) { return maskBit_[i] == 0 ? 0u : 255u - levels[maskByte_[i]]; });
        }
    }

  private:
    template <class Weight> void fill(const uint8_t* in, uint32_t* colours, Weight weight) const {
        for (int32_t i = 0; i < n_; ++i) {
            const uint32_t c = colourAt<Format>(in, columns_[i], palette_);
            colours[i] = keyed_ && c == key_ ? 0 : c | weight(i) << 24;
        }
    }

    const CopyPlan& plan_;
    const uint32_t* palette_;
    const bool keyed_;
    const uint32_t key_;
    const int32_t* columns_ = nullptr;
    int32_t n_ = 0;
    bool inside_ = false;
    int32_t maskByte_[Span::kMax];
    uint8_t maskBit_[Span::kMax]; // 0 outside the mask
};

template <int32_t Format> bool drawWeighedFrom(const CopyPlan& plan) {
    WeighedColours<Format> colours(plan);
    return drawOnto16(plan, colours);
}

// The colours of a 32-bit source with alpha, as they are.
class AlphaColours {
  public:
    explicit AlphaColours(const Image& source) : source_(source) {}
    void columns(const int32_t* columns, int32_t n) {
        columns_ = columns;
        n_ = n;
    }
    void row(int32_t sy, uint32_t* colours) const {
        const uint8_t* in = source_.row(sy);
        for (int32_t i = 0; i < n_; ++i)
            std::memcpy(&colours[i], in + 4 * columns_[i], 4);
    }

  private:
    const Image& source_;
    const int32_t* columns_ = nullptr;
    int32_t n_ = 0;
};

} // namespace

bool drawAlphaOver16(const CopyPlan& plan) {
    const Image& src = *plan.src;
    // The alpha weighs every pixel; a mask (a sprite's matte) only narrowed the
    // area, which the plan already holds.
    if (!plan.alphaWriteBack || plan.coverage || src.format() != kFormat32) return false;
    switch (plan.ink) {
    case kInkCopy:
    case kInkMatte:
    case kInkMask:
    case kInkBlend:
        break;
    default:
        return false;
    }
    AlphaColours colours(src);
    return drawOnto16(plan, colours);
}

bool drawWeighed16(const CopyPlan& plan) {
    if (plan.alphaWriteBack || plan.coverage || plan.dst->depth() != 16) return false;
    // The inks whose result is the source colour (faded first at ink 32 and
    // at ink 36 with a blend); at ink 0 the colours are the source's own (no
    // foreColor or bgColor, which make it ink 51).
    switch (plan.ink) {
    case kInkCopy:
    case kInkMatte:
    case kInkMask:
    case kInkBlend:
    case kInkBackgroundTransparent:
        break;
    default:
        return false;
    }
    switch (plan.src->format()) {
    case kFormat8:
        return drawWeighedFrom<kFormat8>(plan);
    case kFormat565:
        return drawWeighedFrom<kFormat565>(plan);
    case kFormat555:
        return drawWeighedFrom<kFormat555>(plan);
    case kFormat24:
        return drawWeighedFrom<kFormat24>(plan);
    case kFormat32:
        return drawWeighedFrom<kFormat32>(plan);
    default:
        return false;
    }
}

} // namespace kestrel::graphics
