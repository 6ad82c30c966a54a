#pragma once
// copyPixels: draws a rectangle of a source image into a rectangle or a quad of
// a destination image, scaling by nearest-neighbour sampling, through an
// optional mask, with an ink and a blend level. Main thread only.
#include <cstdint>
#include <optional>

#include "graphics/Image.h"
#include "graphics/PreparedPicture.h"
#include "graphics/Quad.h"
#include "values/Geometry.h"

namespace kestrel::graphics {

struct CopyParams {
    // Target rectangle in destination pixels; the source rectangle is stretched to it.
    values::IntRect dstRect;
    // The part of the source to draw.
    values::IntRect srcRect;
    int32_t ink = 0;
    // 0..255, 255 opaque; 0 or less draws nothing, above 255 counts as 255.
    int32_t blend = 255;
    // 0x00RRGGBB.
    uint32_t foreColor = 0x000000;
    // 0x00RRGGBB; its low byte is also the threshold of ink 53.
    uint32_t bgColor = 0xFFFFFF;
    // Where the mask lies relative to the source: source pixel (x, y) uses mask
    // pixel (x - h, y - v).
    values::IntPoint maskOffset;
    // A 1- or 8-bit mask; other depths are ignored. Not owned.
    const Image* maskImage = nullptr;
    // Replaces dstRect: the source rectangle's corners go to the quad's corners.
    std::optional<Quad> quad;
    // Only destination pixels inside it are drawn, each exactly as the draw
    // without it draws it (the stage's changed area, say). A quad draws whole.
    std::optional<values::IntRect> clip;
    // The source's prepared form, kept by its owner; used (and filled) by the
    // draws it serves. Not owned.
    PreparedPicture* prepared = nullptr;
};

// Draws into the destination's pixels. Nothing is reported: unsupported
// depths, empty rectangles and a zero blend draw nothing. The source may be
// the destination itself.
void copyPixels(Image& destination, const Image* source, const CopyParams& params);

// Which way a copy was drawn.
enum class CopyRoute {
    Nothing,     // nothing to draw
    RawCopy,     // one block copy per row
    Palette8,    // 8-bit source onto an 8-bit destination in the same palette
    Direct16,    // straight conversions onto a 16-bit destination
    Prepared,    // rows or runs of the source's prepared form
    Blend16,     // a 16-bit source faded onto the same layout
    AlphaOver16, // a 32-bit source with alpha, scaled or blended, onto a 16-bit destination
    Weighed16,   // a source without alpha through a mask or faded, scaled or not, onto a 16-bit destination
    General,     // the row pipeline, rectangle path
    Quad,        // the row pipeline, quad path
};

enum class CopyPaths { Fastest, GeneralOnly };

// copyPixels that says which way it drew; GeneralOnly turns the fast paths off
// (they must draw the same pictures as the general path).
CopyRoute copyPixelsRoute(Image& destination, const Image* source, const CopyParams& params,
                          CopyPaths paths = CopyPaths::Fastest);

} // namespace kestrel::graphics
