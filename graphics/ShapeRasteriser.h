#pragma once
// The shapes of the image methods draw and fill: lines, rectangles, rectangles
// with round corners and ellipses, outlined with a pen of a number of pixels
// and filled with a solid colour, written as raw pixel values.
//
// Geometry: a shape's rectangle (left, top, right, bottom) covers the pixels
// left..right - 1 and top..bottom - 1; a pixel belongs to an area when its
// centre lies inside it. A pen of width w drawn along a path covers a band w
// pixels wide centred on the path: w div 2 pixels outside it and the rest
// inside. Round corners are quarter ellipses of 20 x 20 pixels (smaller when the
// rectangle is). Rectangles keep square corners at every pen width.
#include <cstdint>

#include "graphics/Image.h"
#include "values/Geometry.h"

namespace kestrel::graphics {

enum class ShapeType { Rect, RoundRect, Oval, Line };

// Width and height of the ellipse that rounds a roundRect's corners.
inline constexpr int32_t kRoundCornerSize = 20;

// Outlines the shape with a pen `lineSize` pixels wide lying inside `rect`
// (the path is the rect shrunk by lineSize div 2). A line runs from (left, top)
// towards (right, bottom), becoming vertical when |right - left| <= lineSize
// and horizontal when |bottom - top| <= lineSize; a 1-pixel line leaves out its
// last pixel, a wider one has round ends. Nothing is drawn when lineSize <= 0.
// Answers the bounds of the pixels written (empty when none).
values::IntRect drawShape(Image& image, ShapeType shape, const values::IntRect& rect, int32_t lineSize, uint32_t raw);

// Fills the shape inside `rect` with `fillRaw`, then outlines it with a pen
// `lineSize` pixels wide centred on its edge in `outlineRaw` (no outline when
// lineSize <= 0). A line fills nothing. A rectangle without outline that covers
// a whole 1-, 2- or 4-bit image fills its bytes with the index repeated.
// Answers the bounds of the pixels written (empty when none).
values::IntRect fillShape(Image& image, ShapeType shape, const values::IntRect& rect, int32_t lineSize,
                          uint32_t fillRaw, uint32_t outlineRaw);

} // namespace kestrel::graphics
