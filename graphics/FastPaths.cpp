#include "graphics/FastPaths.h"

#include <algorithm>
#include <cstring>

#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

// The unscaled rectangle draw every fast path walks: destination pixel
// (x0 + i, y0 + j) takes source pixel (sx0 + i, sy0 + j).
struct Walk {
    int32_t x0, y0, sx0, sy0, width, height;
    explicit Walk(const CopyPlan& plan)
        : x0(plan.dstArea.left), y0(plan.dstArea.top), sx0(plan.sampleArea.left), sy0(plan.sampleArea.top),
          width(plan.dstArea.right - plan.dstArea.left), height(plan.dstArea.bottom - plan.dstArea.top) {}
};

bool maskBitSet(const uint8_t* row, int32_t x) { return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0; }

uint16_t* row16(Image& image, int32_t y) { return reinterpret_cast<uint16_t*>(image.row(y)); }

// d + ((s - d) * a) >> 8 per channel of two 32-bit colours; alpha byte 0.
uint32_t mixRgb(uint32_t d, uint32_t s, int32_t a) {
    auto one = [&](int shift) {
        const auto dc = static_cast<int32_t>((d >> shift) & 0xFF);
        const auto sc = static_cast<int32_t>((s >> shift) & 0xFF);
        return static_cast<uint32_t>(dc + (((sc - dc) * a) >> 8)) << shift;
    };
    return one(16) | one(8) | one(0);
}

// A 16-bit destination pixel weighed towards 32-bit colour `c` by a, through
// 32-bit colour as the general path does.
uint16_t mix16(uint16_t d, uint32_t c, int32_t a, bool to565) {
    return to565 ? reduce565(mixRgb(expand565(d), c, a)) : reduce555(mixRgb(expand555(d), c, a));
}

// n source pixels from column sx of `row`, in the destination's 16-bit layout.
void convertRun(const Image& src, const uint8_t* row, int32_t sx, int32_t n, bool to565, uint16_t* out) {
    switch (src.format()) {
    case kFormat1:
    case kFormat4:
    case kFormat8: {
        const uint16_t* table = to565 ? src.palette().table565() : src.palette().table555();
        if (src.depth() == 8) {
            for (int32_t i = 0; i < n; ++i)
                out[i] = table[row[sx + i]];
        } else if (src.depth() == 4) {
            for (int32_t i = 0; i < n; ++i) {
                const int32_t x = sx + i;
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
            const uint32_t c = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            out[i] = to565 ? reduce565(c) : reduce555(c);
        }
        break;
    }
    default: {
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

// Stores conv[i] where the 1-bit mask is clear (eight pixels per mask byte
// where they line up) and, with `keyed`, where keyed(i) is false.
template <class Keyed>
void storeThroughBits(uint16_t* out, const uint16_t* conv, int32_t n, const uint8_t* maskRow, int32_t mx0,
                      Keyed keyed) {
    int32_t i = 0;
    while (i < n) {
        const int32_t mx = mx0 + i;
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
        if (!maskBitSet(maskRow, mx) && !keyed(i)) out[i] = conv[i];
        ++i;
    }
}

} // namespace

bool drawRawCopy(const CopyPlan& plan) {
    const Image& src = *plan.src;
    Image& dst = *plan.dst;
    if (src.format() != dst.format() || plan.ink != kInkCopy || plan.alphaWriteBack || plan.coverage ||
        plan.mask != nullptr || src.depth() < 8)
        return false;
    if (src.depth() == 8 && &src.palette() != &dst.palette()) return false;
    const Walk w(plan);
    const size_t bytesPerPixel = static_cast<size_t>(src.depth() / 8);
    const size_t rowBytes = static_cast<size_t>(w.width) * bytesPerPixel;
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
    if (plan.mask != nullptr ? !(copies && plan.mask->depth() == 1) : !(copies || keyed)) return false;

    const Walk w(plan);
    const uint32_t key = src.palette().nearestIndex(static_cast<int32_t>((plan.bgColor >> 16) & 0xFF),
                                                    static_cast<int32_t>((plan.bgColor >> 8) & 0xFF),
                                                    static_cast<int32_t>(plan.bgColor & 0xFF));
    for (int32_t j = 0; j < w.height; ++j) {
        const uint8_t* in = src.row(w.sy0 + j) + w.sx0;
        uint8_t* out = dst.row(w.y0 + j) + w.x0;
        if (plan.mask != nullptr) {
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
    if (alpha && (ink != kInkCopy || mask != nullptr)) return false;
    // Coverage ignores the mask; otherwise 8-bit masks only for 5-6-5 onto
    // 5-6-5 with inks 9 and 53.
    if (mask != nullptr && mask->depth() == 8 && !plan.coverage &&
        !(src.format() == kFormat565 && to565 && (ink == kInkMask || ink == kInkThresholdMask)))
        return false;

    const Walk w(plan);
    const uint16_t fore16 = to565 ? reduce565(plan.foreColor) : reduce555(plan.foreColor);
    const uint16_t key16 = to565 ? reduce565(plan.bgColor) : reduce555(plan.bgColor);
    const uint32_t keyIndex = src.palette().nearestIndex(static_cast<int32_t>((plan.bgColor >> 16) & 0xFF),
                                                         static_cast<int32_t>((plan.bgColor >> 8) & 0xFF),
                                                         static_cast<int32_t>(plan.bgColor & 0xFF));
    const uint32_t threshold = plan.bgColor & 0xFF;
    const bool keyed = ink == kInkBackgroundTransparent;
    const bool keyByIndex = keyed && src.depth() == 8;
    const bool maskBits = mask != nullptr && mask->depth() == 1 && !plan.coverage;
    const bool maskLevels = mask != nullptr && mask->depth() == 8 && !plan.coverage;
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
            if (plan.coverage) {
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t a = 255 - srow[sx + i];
                    if (a == 255) {
                        out[i] = fore16;
                    } else if (a != 0) {
                        out[i] = mix16(out[i], plan.foreColor, a, to565);
                    }
                }
                continue;
            }
            if (alpha) {
                const auto* p = reinterpret_cast<const uint32_t*>(srow) + sx;
                for (int32_t i = 0; i < n; ++i) {
                    const uint32_t s = p[i];
                    const auto a = static_cast<int32_t>(s >> 24);
                    if (a == 255) {
                        out[i] = to565 ? reduce565(s) : reduce555(s);
                    } else if (a != 0) {
                        out[i] = mix16(out[i], s, a, to565);
                    }
                }
                continue;
            }
            if (!keyed && mask == nullptr) {
                convertRun(src, srow, sx, n, to565, out);
                continue;
            }
            convertRun(src, srow, sx, n, to565, conv);
            auto isKey = [&](int32_t i) {
                if (!keyed) return false;
                return keyByIndex ? srow[sx + i] == keyIndex : conv[i] == key16;
            };
            if (maskBits) {
                storeThroughBits(out, conv, n, maskRow, mx0, isKey);
            } else if (maskLevels) {
                const uint8_t* levels = maskRow + mx0;
                if (ink == kInkThresholdMask) {
                    for (int32_t i = 0; i < n; ++i)
                        if (levels[i] <= threshold) out[i] = conv[i];
                } else {
                    for (int32_t i = 0; i < n; ++i) {
                        const int32_t a = 255 - levels[i];
                        if (a == 255) {
                            out[i] = conv[i];
                        } else if (a != 0) {
                            out[i] = mix16(out[i], expand565(conv[i]), a, true);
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
