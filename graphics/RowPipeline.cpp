// The general path of the pixel copier: a run of source pixels is turned into
// 32-bit colour, combined with the destination by the ink, and written back
// through the alpha, coverage or mask weights, or stored plainly.
#include <algorithm>
#include <cstring>

#include "graphics/CopyPlan.h"
#include "graphics/Mix.h"
#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

using Colours = uint32_t[Span::kMax];
using Bytes = uint8_t[Span::kMax];

// Copying the bytes avoids the alignment and aliasing rules that a pointer cast would have to
// meet; the value is read in the machine's byte order.
uint32_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Bytes are stored blue, green, red: 0x10, 0x20, 0x30 give the colour bits 0x302010. The layout
// has no alpha, so kOpaque supplies it.
uint32_t load24(const uint8_t* p) { return kOpaque | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]; }

int32_t channel(uint32_t c, int shift) { return static_cast<int32_t>((c >> shift) & 0xFF); }

// Nothing is masked here, so each channel must already be within 0..255; a larger or negative
// value would spill into the channels above it.
uint32_t packChannels(uint32_t alpha, int32_t r, int32_t g, int32_t b) {
    return alpha | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// Applies `op` to the red, green and blue channels of d and s; the alpha byte is s's.
template <class Op> uint32_t perChannel(uint32_t d, uint32_t s, Op op) {
    return packChannels(s & 0xFF000000u, op(channel(d, 16), channel(s, 16)), op(channel(d, 8), channel(s, 8)),
                        op(channel(d, 0), channel(s, 0)));
}

// Reads one pixel of `image` per span position, converted by `convert(row, x)`.
template <class Convert> void gather(const Image& image, const Span& span, uint32_t* out, Convert convert) {
    const int32_t n = span.count;
    // A contiguous span on one row needs only sx[0] and sy[0]; the other cases read sx per pixel,
    // and sy per pixel once the rows differ.
    if (span.sameRow && span.contiguous) {
        const uint8_t* row = image.row(span.sy[0]);
        const int32_t x0 = span.sx[0];
        for (int32_t i = 0; i < n; ++i)
            out[i] = convert(row, x0 + i);
    } else if (span.sameRow) {
        const uint8_t* row = image.row(span.sy[0]);
        for (int32_t i = 0; i < n; ++i)
            out[i] = convert(row, span.sx[i]);
    } else {
        for (int32_t i = 0; i < n; ++i)
            out[i] = convert(image.row(span.sy[i]), span.sx[i]);
    }
}

void fetchSource(const CopyPlan& plan, const Span& span, uint32_t* out) {
    const Image& src = *plan.src;
    const uint32_t* pal = src.palette().drawColours();
    // For coverage the raw source bytes are passed on without a palette lookup, one byte per
    // pixel, and drawSpanGeneral turns them into weights.
    if (plan.coverage) {
        gather(src, span, out, [](const uint8_t* row, int32_t x) { return uint32_t{row[x]}; });
        return;
    }
    switch (src.format()) {
    case kFormat1:
        // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by
        // 5.
        gather(src, span, out,
               [pal](const uint8_t* row, int32_t x) { return pal[(row[x >> 3] >> (7 - (x & 7))) & 1]; });
        break;
    case kFormat4:
        gather(src, span, out, [pal](const uint8_t* row, int32_t x) {
            // Even columns sit in the high half of the byte: x = 4 is the high half of byte 2, x =
            // 5 the low half.
            return pal[(x & 1) == 0 ? row[x >> 1] >> 4 : row[x >> 1] & 0x0F];
        });
        break;
    case kFormat8:
        gather(src, span, out, [pal](const uint8_t* row, int32_t x) { return pal[row[x]]; });
        break;
    case kFormat555:
        gather(src, span, out, [](const uint8_t* row, int32_t x) { return expand555(load16(row + 2 * x)); });
        break;
    case kFormat565:
        gather(src, span, out, [](const uint8_t* row, int32_t x) { return expand565(load16(row + 2 * x)); });
        break;
    case kFormat24:
        gather(src, span, out, [](const uint8_t* row, int32_t x) { return load24(row + 3 * x); });
        break;
    // Any other format is read as four bytes per pixel, and the top byte is taken from the picture
    // as its alpha.
    default:
        gather(src, span, out, [](const uint8_t* row, int32_t x) { return load32(row + 4 * x); });
        break;
    }
}

// Mask values 0..255 per span position (a set bit of a 1-bit mask reads as
// 255); positions outside the mask read 255, which leaves the destination.
void fetchMask(const CopyPlan& plan, const Span& span, uint8_t* out) {
    const Image& mask = *plan.mask;
    const int64_t w = mask.width(), h = mask.height();
    const bool oneBit = mask.depth() == 1;
    for (int32_t i = 0; i < span.count; ++i) {
        // The mask is addressed by source position, not destination, so it moves and stretches
        // with the picture. With a horizontal offset of 10, source column 12 reads mask column 2.
        // Every sx entry must be filled here, even for a contiguous span. The 64-bit subtraction
        // cannot overflow.
        const int64_t mx = int64_t{span.sx[i]} - plan.maskOffset.h;
        const int64_t my = int64_t{span.sameRow ? span.sy[0] : span.sy[i]} - plan.maskOffset.v;
        if (mx < 0 || my < 0 || mx >= w || my >= h) {
            out[i] = 255;
            continue;
        }
        const uint8_t* row = mask.row(static_cast<int32_t>(my));
        out[i] = oneBit ? static_cast<uint8_t>(((row[mx >> 3] >> (7 - (mx & 7))) & 1) * 255) : row[mx];
    }
}

void fetchDestination(const CopyPlan& plan, const Span& span, uint32_t* out) {
    const Image& dst = *plan.dst;
    // On the destination side a span is always a single row of consecutive columns starting at x0,
    // however scattered its source positions are.
    const uint8_t* row = dst.row(span.y);
    const int32_t n = span.count, x0 = span.x0;
    switch (dst.format()) {
    case kFormat8: {
        const uint32_t* pal = dst.palette().drawColours();
        for (int32_t i = 0; i < n; ++i)
            out[i] = pal[row[x0 + i]];
        break;
    }
    case kFormat555:
        for (int32_t i = 0; i < n; ++i)
            out[i] = expand555(load16(row + 2 * (x0 + i)));
        break;
    case kFormat565:
        for (int32_t i = 0; i < n; ++i)
            out[i] = expand565(load16(row + 2 * (x0 + i)));
        break;
    case kFormat24:
        for (int32_t i = 0; i < n; ++i)
            out[i] = load24(row + 3 * (x0 + i));
        break;
    default:
        for (int32_t i = 0; i < n; ++i)
            out[i] = load32(row + 4 * (x0 + i));
        break;
    }
}

// Must agree with applyInk: an ink that uses d there but is missing here could work on an array
// that was never filled. Lighten, darken and colourise are absent because they combine the source
// with the plan's two colours only.
bool inkReadsDestination(int32_t ink) {
    switch (ink) {
    case kInkTransparent:
    case kInkReverse:
    case kInkGhost:
    case kInkNotTransparent:
    case kInkNotReverse:
    case kInkNotGhost:
    case kInkBlend:
    case kInkAddPin:
    case kInkAdd:
    case kInkSubPin:
    case kInkBackgroundTransparent:
    case kInkLightest:
    case kInkSub:
    case kInkDarkest:
        return true;
    default:
        return false;
    }
}

// The ink's result per pixel into `r`; pixels the ink leaves alone get skip = 1.
// Returns whether any pixel was skipped.
bool applyInk(const CopyPlan& plan, int32_t n, const uint32_t* s, const uint32_t* d, const uint8_t* m, uint32_t* r,
              uint8_t* skip) {
    const int32_t blend = plan.blend;
    // Operations receive the destination first and the source second, which matters for the
    // subtracting inks.
    auto each = [&](auto op) {
        for (int32_t i = 0; i < n; ++i)
            r[i] = op(d[i], s[i]);
    };
    auto eachChannel = [&](auto op) {
        for (int32_t i = 0; i < n; ++i)
            r[i] = perChannel(d[i], s[i], op);
    };
    switch (plan.ink) {
    case kInkTransparent:
        // The bitwise inks work on the 24 colour bits and keep the source's alpha byte. Here a
        // white source pixel leaves the destination colour and a black one gives black.
        each([](uint32_t dp, uint32_t sp) { return (dp & sp & 0xFFFFFFu) | (sp & 0xFF000000u); });
        break;
    case kInkReverse:
        // White leaves the destination colour as it is, and black inverts it.
        each([](uint32_t dp, uint32_t sp) { return ((dp ^ ~sp) & 0xFFFFFFu) | (sp & 0xFF000000u); });
        break;
    case kInkGhost:
        each([](uint32_t dp, uint32_t sp) { return ((dp | ~sp) & 0xFFFFFFu) | (sp & 0xFF000000u); });
        break;
    case kInkNotCopy:
        each([](uint32_t, uint32_t sp) { return sp ^ 0xFFFFFFu; });
        break;
    case kInkNotTransparent:
        each([](uint32_t dp, uint32_t sp) { return (dp & ~sp & 0xFFFFFFu) | (sp & 0xFF000000u); });
        break;
    case kInkNotReverse:
        each([](uint32_t dp, uint32_t sp) { return ((dp ^ sp) & 0xFFFFFFu) | (sp & 0xFF000000u); });
        break;
    case kInkNotGhost:
        each([](uint32_t dp, uint32_t sp) { return ((dp | sp) & 0xFFFFFFu) | (sp & 0xFF000000u); });
        break;
    case kInkBlend:
        mixRows(d, s, static_cast<uint32_t>(blend), r, n);
        break;
    case kInkAddPin:
        // The pinned inks stop at the ends of the range while the plain ones wrap: 200 + 100 gives
        // 255 here but 44 with kInkAdd, and 50 - 80 gives 0 with kInkSubPin but 226 with kInkSub.
        eachChannel([](int32_t dc, int32_t sc) { return std::min(dc + sc, 255); });
        break;
    case kInkAdd:
        eachChannel([](int32_t dc, int32_t sc) { return (dc + sc) & 255; });
        break;
    case kInkSubPin:
        eachChannel([](int32_t dc, int32_t sc) { return std::max(dc - sc, 0); });
        break;
    case kInkBackgroundTransparent: {
        // The key is compared with the converted colour and without alpha, so palette entries that
        // share the key's colour are all skipped, whatever their index.
        const uint32_t key = plan.bgColor & 0xFFFFFFu;
        bool skipped = false;
        for (int32_t i = 0; i < n; ++i) {
            skip[i] = (s[i] & 0xFFFFFFu) == key;
            skipped |= skip[i] != 0;
        }
        // Skipped pixels are calculated as well, which does no harm because the write-back steps
        // over them.
        if (blend < 255) {
            mixRows(d, s, static_cast<uint32_t>(blend), r, n);
        } else {
            std::copy_n(s, n, r);
        }
        return skipped;
    }
    case kInkLightest:
        eachChannel([](int32_t dc, int32_t sc) { return std::max(dc, sc); });
        break;
    case kInkSub:
        eachChannel([](int32_t dc, int32_t sc) { return (dc - sc) & 255; });
        break;
    case kInkDarkest:
        eachChannel([](int32_t dc, int32_t sc) { return std::min(dc, sc); });
        break;
    case kInkLighten:
    case kInkDarken: {
        const uint32_t fg = plan.foreColor, bg = plan.bgColor;
        const bool lighten = plan.ink == kInkLighten;
        for (int32_t i = 0; i < n; ++i) {
            auto one = [&](int shift) {
                const int32_t f = channel(fg, shift), b = channel(bg, shift), sc = channel(s[i], shift);
                // The source is scaled by the background colour and raised by the foreground;
                // lighten also adds 256 - b. With f = 10, b = 200 and sc = 64 the product term is
                // 50, so lighten gives 116 and darken 60. No term is negative, so only the upper
                // end needs a limit.
                return std::min(lighten ? f + 256 - b + ((b * sc) >> 8) : f + ((b * sc) >> 8), 255);
            };
            r[i] = packChannels(s[i] & 0xFF000000u, one(16), one(8), one(0));
        }
        break;
    }
    case kInkColourise: {
        const uint32_t fg = plan.foreColor, bg = plan.bgColor;
        // Each source bit picks a colour bit: 1 takes the background's, 0 the foreground's. White
        // therefore becomes the background colour and black the foreground colour, and the alpha
        // byte ends up 0.
        for (int32_t i = 0; i < n; ++i)
            r[i] = ((fg & ~s[i]) | (bg & s[i])) & 0xFFFFFFu;
        break;
    }
    case kInkAlphaFromMask:
        // Mask values are inverted into alpha: 0 becomes 255 and 255 becomes 0. Without a mask
        // every pixel gets alpha 255.
        for (int32_t i = 0; i < n; ++i)
            r[i] = (s[i] & 0xFFFFFFu) | static_cast<uint32_t>(255 - (m != nullptr ? m[i] : 0)) << 24;
        break;
    case kInkThresholdMask: {
        // Only the low byte of bgColor is used. A mask value equal to the threshold is still drawn
        // and only larger ones are skipped, so 255 skips nothing. This ink needs a mask, since m
        // is read for every pixel.
        const uint32_t threshold = plan.bgColor & 0xFF;
        bool skipped = false;
        for (int32_t i = 0; i < n; ++i) {
            skip[i] = m[i] > threshold;
            skipped |= skip[i] != 0;
            r[i] = s[i];
        }
        return skipped;
    }
    default:
        std::copy_n(s, n, r);
        break;
    }
    return false;
}

// Where a pixel's weight comes from: the result's own alpha byte, the inverted source byte applied
// to the foreground colour, the inverted mask value, or nowhere, so that every pixel not skipped
// is stored whole.
enum class WriteBack { Alpha, Coverage, Mask, Plain };

// The alpha byte a partly covered pixel keeps: coverage a laid over the
// destination's own alpha.
uint32_t coveredAlpha(uint32_t d, int32_t a) {
    const int32_t da = channel(d, 24);
    // Adding 127 rounds the division to nearest. With a = 128 over an alpha of 128 the remainder
    // adds 64, giving 192; over an alpha of 255 the sum is exactly 255, so an opaque pixel stays
    // opaque.
    return static_cast<uint32_t>(a + ((255 - a) * da + 127) / 255) << 24;
}

// Writes the results through `store(i, colour)`; `d` holds the destination's
// colours whenever a weight can be partial.
template <class Store>
void writeBackWith(const CopyPlan& plan, WriteBack mode, bool dest32, int32_t n, const uint32_t* r, const uint32_t* d,
                   const uint8_t* weight, const uint8_t* skip, Store store) {
    switch (mode) {
    case WriteBack::Alpha:
        for (int32_t i = 0; i < n; ++i) {
            if (skip != nullptr && skip[i] != 0) continue;
            const int32_t a = channel(r[i], 24);
            // In each weighted mode full weight stores without mixing and zero weight leaves the
            // pixel untouched, so d is read only for weights from 1 to 254.
            if (a == 255) {
                store(i, r[i]);
            } else if (a != 0) {
                store(i, mixRgb(d[i], r[i], static_cast<uint32_t>(a)) | (dest32 ? static_cast<uint32_t>(a) << 24 : 0));
            }
        }
        break;
    case WriteBack::Coverage: {
        const uint32_t fg = plan.foreColor & 0xFFFFFFu;
        for (int32_t i = 0; i < n; ++i) {
            if (skip != nullptr && skip[i] != 0) continue;
            // Coverage bytes count downwards: 0 is solid foreground colour and 255 leaves the
            // destination alone.
            const int32_t a = 255 - weight[i];
            if (a == 255) {
                store(i, fg | kOpaque);
            } else if (a != 0) {
                store(i, mixRgb(d[i], fg, static_cast<uint32_t>(a)) | (dest32 ? coveredAlpha(d[i], a) : 0));
            }
        }
        break;
    }
    // A 1-bit mask gives only the weights 0 and 255, so the mixing branch is not reached and d may
    // be unfilled.
    case WriteBack::Mask:
        for (int32_t i = 0; i < n; ++i) {
            if (skip != nullptr && skip[i] != 0) continue;
            const int32_t a = 255 - weight[i];
            if (a == 255) {
                store(i, r[i]);
            } else if (a != 0) {
                store(i, mixRgb(d[i], r[i], static_cast<uint32_t>(a)) | (r[i] & 0xFF000000u));
            }
        }
        break;
    case WriteBack::Plain:
        for (int32_t i = 0; i < n; ++i) {
            if (skip != nullptr && skip[i] != 0) continue;
            store(i, r[i]);
        }
        break;
    }
}

} // namespace

void drawSpanGeneral(const CopyPlan& plan, const Span& span) {
    const int32_t n = span.count;
    // Must come before the fetches, which read sy[0] of a span on one row without looking at the
    // count.
    if (n <= 0) return;
    // These arrays start uninitialised and hold Span::kMax pixels, so a span may not be longer
    // than that, and each is readable only after the step that fills it.
    Colours s, d, r;
    Bytes m, skip;

    fetchSource(plan, span, s);
    // The alpha-from-mask and threshold inks use up the mask inside applyInk; weighting by it
    // again at write-back would apply it twice.
    const bool maskWeighs = plan.mask != nullptr && plan.ink != kInkAlphaFromMask && plan.ink != kInkThresholdMask;
    if (plan.mask != nullptr) fetchMask(plan, span, m);

    // The first match wins: alpha write-back comes before coverage, and coverage before a mask.
    const WriteBack mode = plan.alphaWriteBack ? WriteBack::Alpha
                           : plan.coverage     ? WriteBack::Coverage
                           : maskWeighs        ? WriteBack::Mask
                                               : WriteBack::Plain;
    // The destination is fetched only if the ink or a partial weight can use it, which spares
    // plain copies and 1-bit masks the conversion.
    const bool needsDestination = inkReadsDestination(plan.ink) || mode == WriteBack::Alpha ||
                                  mode == WriteBack::Coverage || (mode == WriteBack::Mask && plan.mask->depth() == 8);
    if (needsDestination) fetchDestination(plan, span, d);

    const uint8_t* skipped = nullptr;
    // Coverage reuses m for its weights, replacing any mask values fetched above, and leaves
    // skipped null.
    if (plan.coverage) {
        // The source bytes are the weights; the ink's result is not used.
        for (int32_t i = 0; i < n; ++i)
            m[i] = static_cast<uint8_t>(s[i]);
    } else if (applyInk(plan, n, s, d, plan.mask != nullptr ? m : nullptr, r, skip)) {
        skipped = skip;
    }

    Image& dst = *plan.dst;
    uint8_t* row = dst.row(span.y);
    const int32_t x0 = span.x0;
    switch (dst.format()) {
    case kFormat8: {
        // The result is reduced to a 555 value that indexes the inverse table, so the stored
        // palette index is the one the table holds for that reduced colour.
        const uint8_t* inverse = dst.palette().inverseTable();
        writeBackWith(plan, mode, false, n, r, d, m, skipped,
                      [&](int32_t i, uint32_t c) { row[x0 + i] = inverse[reduce555(c)]; });
        break;
    }
    case kFormat555:
        writeBackWith(plan, mode, false, n, r, d, m, skipped, [&](int32_t i, uint32_t c) {
            const uint16_t v = reduce555(c);
            std::memcpy(row + 2 * (x0 + i), &v, 2);
        });
        break;
    case kFormat565:
        writeBackWith(plan, mode, false, n, r, d, m, skipped, [&](int32_t i, uint32_t c) {
            const uint16_t v = reduce565(c);
            std::memcpy(row + 2 * (x0 + i), &v, 2);
        });
        break;
    case kFormat24:
        // Only plain stores reach a 24-bit destination (the copier draws
        // nothing there when a weight would apply).
        writeBackWith(plan, WriteBack::Plain, false, n, r, d, m, skipped, [&](int32_t i, uint32_t c) {
            uint8_t* p = row + 3 * (x0 + i);
            // The same blue, green, red order that load24 reads; the alpha byte is dropped.
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
        });
        break;
    case kFormat32:
        // The only layout that passes dest32 as true, because it alone has an alpha byte to keep.
        writeBackWith(plan, mode, true, n, r, d, m, skipped,
                      [&](int32_t i, uint32_t c) { std::memcpy(row + 4 * (x0 + i), &c, 4); });
        break;
    // Any other destination layout, such as 1-bit or 4-bit, is left unchanged.
    default:
        break;
    }
}

} // namespace kestrel::graphics
