#pragma once
// Conversions between script colours, raw pixel values of each format and
// 0x00RRGGBB. Script palette indexes count from the other end of the palette:
// script index n is raw index count - 1 - n.
#include <cstdint>

#include "graphics/Colour.h"
#include "graphics/Palette.h"

namespace kestrel::graphics {

// The raw pixel value for `format` (palette formats: a raw index, not
// inverted; 24 and 32: 0xFFRRGGBB; other unknown formats: 0). A script index
// outside the palette gives entry colour 0 in direct formats.
uint32_t colourToPixel(const Palette& palette, const Colour& colour, int32_t format);

// 0x00RRGGBB for an rgb colour; the palette entry (0xFF in the top byte) for a
// script index, 0 when the index is outside the palette.
uint32_t colourToRGB(const Palette& palette, const Colour& colour);

// The colour a raw pixel value of `format` shows: a script index for palette
// formats, rgb components otherwise.
Colour pixelToColour(const Palette& palette, uint32_t raw, int32_t format);

} // namespace kestrel::graphics
