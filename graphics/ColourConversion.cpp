/*
 * Converts colours between their script form, the raw pixels of an image format and plain RGB.
 * Palette indexes are mirrored on the way in and out, so an index turned into a raw pixel and back
 * is unchanged with the same palette. Direct 16-bit formats go through the reduce and expand
 * helpers and lose low bits.
 */
#include "graphics/ColourConversion.h"

#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

// The raw index a script index names, or -1 when it lies outside the palette.
int64_t rawIndexOf(const Palette& palette, int32_t scriptIndex) {
    // Worked in 64 bits so that extreme script indexes cannot overflow. With 256 entries, 0 gives
    // 255, 255 gives 0, and 256 gives -1.
    const int64_t raw = int64_t{palette.count()} - 1 - scriptIndex;
    return raw >= 0 && raw < int64_t{palette.count()} ? raw : -1;
}

uint8_t byteOf(uint32_t v, int shift) { return static_cast<uint8_t>((v >> shift) & 0xFF); }

} // namespace

uint32_t colourToPixel(const Palette& palette, const Colour& colour, int32_t format) {
    if (colour.isPaletteIndex) {
        if (isPaletteFormat(format))
            return static_cast<uint32_t>(int64_t{palette.count()} - int64_t{colour.paletteIndex} - 1);
        const int64_t raw = rawIndexOf(palette, colour.paletteIndex);
        const uint32_t entry = raw < 0 ? 0 : palette.colours()[static_cast<size_t>(raw)];
        switch (format) {
        case kFormat565:
            return reduce565(entry);
        case kFormat555:
            return reduce555(entry);
        case kFormat24:
        case kFormat32:
            // An index outside the palette has entry 0 here, so it comes out as opaque black.
            return entry | kOpaque;
        default:
            return 0;
        }
    }
    const uint32_t rgb = uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
    switch (format) {
    case kFormat1:
    case kFormat2:
    case kFormat4:
    case kFormat8:
        // An rgb colour has no index of its own, so the palette picks its closest entry.
        return palette.nearestIndex(colour.red, colour.green, colour.blue);
    case kFormat565:
        return reduce565(rgb);
    case kFormat555:
        return reduce555(rgb);
    case kFormat24:
    case kFormat32:
        return kOpaque | rgb;
    default:
        return 0;
    }
}

uint32_t colourToRGB(const Palette& palette, const Colour& colour) {
    if (!colour.isPaletteIndex) return uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
    const int64_t raw = rawIndexOf(palette, colour.paletteIndex);
    return raw < 0 ? 0 : palette.colours()[static_cast<size_t>(raw)];
}

Colour pixelToColour(const Palette& palette, uint32_t raw, int32_t format) {
    switch (format) {
    case kFormat565: {
        const uint32_t c = expand565(raw);
        return Colour::rgb(byteOf(c, 16), byteOf(c, 8), byteOf(c, 0));
    }
    case kFormat555: {
        const uint32_t c = expand555(raw);
        return Colour::rgb(byteOf(c, 16), byteOf(c, 8), byteOf(c, 0));
    }
    case kFormat1:
    case kFormat2:
    case kFormat4:
    case kFormat8:
        // The same mirroring undone: in a palette of 256, raw 255 is script index 0.
        return Colour::index(static_cast<int32_t>(int64_t{palette.count()} - int64_t{raw} - 1));
    default:
        // Takes 24- and 32-bit values, and the top byte is dropped.
        return Colour::rgb(byteOf(raw, 16), byteOf(raw, 8), byteOf(raw, 0));
    }
}

} // namespace kestrel::graphics
