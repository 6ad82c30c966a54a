#include "platform/sdl/PageCanvas.h"

#include <emscripten.h>

#include "platform/sdl/RgbaRows.h"

// The canvas's 2-D context takes the rectangle from an image over the
// player's memory (made again when the memory has grown, which replaces its
// buffer).
// clang-format off
EM_JS(void, kestrelPutCanvas, (const uint8_t* rgba, int width, int height, int left, int top, int right, int bottom), {
  var page = Module.kestrelCanvas;
  if (!page || page.rgba !== rgba || page.buffer !== HEAPU8.buffer) {
    page = Module.kestrelCanvas = {
      rgba: rgba,
      buffer: HEAPU8.buffer,
      context: Module["canvas"].getContext("2d"),
      image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height)
    };
  }
  page.context.putImageData(page.image, 0, 0, left, top, right - left, bottom - top);
});
// clang-format on

namespace kestrel::platform {

void PageCanvas::show(const FrameBuffer& screen, const PixelRect& changed) {
    const size_t rowBytes = static_cast<size_t>(screen.width) * 4;
    rgba_.resize(rowBytes * static_cast<size_t>(screen.height));
    const int32_t width = changed.right - changed.left;
    for (int32_t y = changed.top; y < changed.bottom; ++y) {
        const uint8_t* in = screen.pixels + static_cast<ptrdiff_t>(y) * screen.yPitchBytes +
                            static_cast<ptrdiff_t>(changed.left) * screen.xPitchBytes;
        uint8_t* out = rgba_.data() + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(changed.left) * 4;
        if (screen.format == kDisplayFormat565) {
            rgbaFrom565(reinterpret_cast<const uint16_t*>(in), out, width);
        } else {
            rgbaFrom32(reinterpret_cast<const uint32_t*>(in), out, width);
        }
    }
    kestrelPutCanvas(rgba_.data(), screen.width, screen.height, changed.left, changed.top, changed.right,
                     changed.bottom);
}

} // namespace kestrel::platform
