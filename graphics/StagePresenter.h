#pragma once
// Presenting the stage: a rectangle of the stage image is copied into the
// display's frame buffer, turned while the movie runs in a landscape
// orientation, so that the stage is always composed unturned. With W and H
// the frame buffer's width and height, screen pixel (X, Y) shows
//   orientation 0:   stage pixel (X, Y)
//   orientation -90: stage pixel (Y, W - 1 - X)  (the stage's top along the right edge)
//   orientation 90:  stage pixel (H - 1 - Y, X)  (the stage's top along the left edge)
// Pixels are copied raw when the stage has the display's format, and through
// their colour otherwise (a 16-bit stage on a 32-bit display, and back).
#include <cstdint>

#include "graphics/Image.h"
#include "platform/Window.h"

namespace kestrel::graphics {

// Copies the part of the stage shown in `rect` (screen pixels) to the frame
// buffer. The rectangle is clipped to the frame buffer and to the pixels the
// stage has there. Nothing is drawn for an empty rectangle, a frame buffer
// without pixels or of a depth other than 16 and 32 bits, a stage without
// pixels, or an orientation other than 0, 90 and -90. Returns the rectangle
// written (empty when nothing was).
platform::PixelRect presentStage(const Image& stage, int32_t orientation, const platform::FrameBuffer& frameBuffer,
                                 const platform::PixelRect& rect);

} // namespace kestrel::graphics
