#pragma once
// Fast paths of the pixel copier for rectangle draws. Each draws the
// same pixels as the general path would (apart from how ink 36 recognises the
// background colour) and answers false, drawing nothing, when the plan is not
// one it serves. Internal to the pixel copier.
#include "graphics/CopyPlan.h"

namespace kestrel::graphics {

// Same format on both sides (and the same palette for 8 bits), ink 0, no
// weights: one block copy per row.
bool drawRawCopy(const CopyPlan& plan);

// 8-bit source onto an 8-bit destination in the same palette: inks 0, 8 and 9
// through a 1-bit mask, and ink 36 (skipping the index nearest to bgColor).
bool drawPalette8(const CopyPlan& plan);

// Onto a 5-5-5 or 5-6-5 destination at blend 255 with inks 0, 8, 9, 36, 50 and
// 53, converting the source straight to the destination's layout; 1-bit masks,
// and 8-bit masks for 5-6-5 onto 5-6-5 with inks 9 and 53. Also a 32-bit source
// with alpha at ink 0 without a mask.
bool drawDirect16(const CopyPlan& plan);

// A 32-bit source with alpha onto a 5-5-5 or 5-6-5 destination at inks 0, 8
// and 9, with any blend and any scaling; a mask only narrows the area.
bool drawAlphaOver16(const CopyPlan& plan);

// A source of 8 bits or more without alpha onto a 5-5-5 or 5-6-5 destination
// at inks 0, 8, 9, 32 (a blend below 255) and 36 (skipping the pixels of
// exactly bgColor, as the general path does), weighed by a 1- or 8-bit mask or
// none, with any blend and any scaling.
bool drawWeighed16(const CopyPlan& plan);

// A 16-bit source onto a destination of the same layout at ink 32 (a blend
// below 255), without a mask.
bool drawBlend16(const CopyPlan& plan);

// The index of `palette` nearest to colour 0x00RRGGBB.
uint32_t nearestToColour(const Palette& palette, uint32_t colour);

// n pixels of a source row from column sx, in the 16-bit layout of 5-6-5
// (to565) or 5-5-5.
void convertRun(const Image& src, const uint8_t* row, int32_t sx, int32_t n, bool to565, uint16_t* out);

} // namespace kestrel::graphics
