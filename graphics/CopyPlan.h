#pragma once
// The prepared form of one copyPixels call, shared by the paths that draw it.
// Internal to the pixel copier.
#include <cstdint>

#include "graphics/Image.h"
#include "values/Geometry.h"

namespace kestrel::graphics {

// Ink numbers, including the internal ones the player uses for itself.
enum Ink : int32_t {
    kInkCopy = 0,
    kInkTransparent = 1,
    kInkReverse = 2,
    kInkGhost = 3,
    kInkNotCopy = 4,
    kInkNotTransparent = 5,
    kInkNotReverse = 6,
    kInkNotGhost = 7,
    kInkMatte = 8,
    kInkMask = 9,
    kInkBlend = 32,
    kInkAddPin = 33,
    kInkAdd = 34,
    kInkSubPin = 35,
    kInkBackgroundTransparent = 36,
    kInkLightest = 37,
    kInkSub = 38,
    kInkDarkest = 39,
    kInkLighten = 40,
    kInkDarken = 41,
    kInkCoverage = 50,
    kInkColourise = 51,
    kInkAlphaFromMask = 52,
    kInkThresholdMask = 53,
};

struct CopyPlan {
    Image* dst = nullptr;
    const Image* src = nullptr;
    int32_t ink = kInkCopy;
    int32_t blend = 255;
    uint32_t foreColor = 0;
    uint32_t bgColor = 0xFFFFFF;
    // A 1- or 8-bit mask, or null; mask pixel (x - maskOffset.h, y - maskOffset.v)
    // goes with source pixel (x, y).
    const Image* mask = nullptr;
    values::IntPoint maskOffset;
    // 32-bit source with useAlpha: the result's alpha byte weighs it in.
    bool alphaWriteBack = false;
    // Ink 50 with an 8-bit source: source bytes are coverages of foreColor.
    bool coverage = false;

    // Source positions are kept inside `sampleArea` (clamped); positions that
    // still lie outside the source (only on the quad path) are not drawn.
    values::IntRect sampleArea;

    // Rectangle path: the destination pixels drawn, and the 16.16 source
    // position of the first of them with the step per pixel.
    values::IntRect dstArea;
    int64_t startX = 0;
    int64_t stepX = 0;
    int64_t startY = 0;
    int64_t stepY = 0;
    bool scaled = false;
};

// The source positions of one run of destination pixels: row y, columns x0 to
// x0 + count - 1. With `sameRow` every pixel reads source row sy[0]; with
// `contiguous` as well, pixel i reads column sx[0] + i.
struct Span {
    static constexpr int32_t kMax = 256;
    int32_t y = 0;
    int32_t x0 = 0;
    int32_t count = 0;
    bool sameRow = true;
    bool contiguous = false;
    int32_t sx[kMax];
    int32_t sy[kMax];
};

// The general path: every ink, every write-back, any destination of 8, 16, 24
// or 32 bits.
void drawSpanGeneral(const CopyPlan& plan, const Span& span);

} // namespace kestrel::graphics
