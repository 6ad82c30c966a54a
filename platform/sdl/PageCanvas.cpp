#include "platform/sdl/PageCanvas.h"

#include <cstring>
#include <emscripten.h>

#include "platform/sdl/RgbaRows.h"

// The canvas's 2-D context takes the rectangle from an image over the
// player's memory (made again when the memory has grown, which replaces its
// buffer). The context is opaque and desynchronized: a browser that can sends
// each put to the screen on its own, without a whole page update (style,
// paint, commit) on the page's thread for every frame of the game.
// clang-format off
EM_JS(void, kestrelPutCanvas, (const uint8_t* rgba, int width, int height, int left, int top, int right, int bottom), {
  var page = Module.kestrelCanvas;
  if (!page || page.rgba !== rgba || page.buffer !== HEAPU8.buffer) {
    page = Module.kestrelCanvas = {
      rgba: rgba,
      buffer: HEAPU8.buffer,
      context: Module["canvas"].getContext("2d", {alpha: false, desynchronized: true}),
      image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height)
    };
  }
  page.context.putImageData(page.image, 0, 0, left, top, right - left, bottom - top);
});
// clang-format on

namespace kestrel::platform {

namespace {

// Paints `rect`, cut to `within`, in colour 0xRRGGBB.
void fill(std::vector<uint8_t>& rgba, int32_t width, const PixelRect& rect, const PixelRect& within, uint32_t rgb) {
    const PixelRect r = intersectionOf(rect, within);
    const uint8_t pixel[4] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb), 0xFF};
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            std::memcpy(rgba.data() +
                            (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4,
                        pixel, sizeof pixel);
}

} // namespace

void PageCanvas::show(const FrameBuffer& screen, const PixelRect& changed,
                      const std::optional<PadPointerShape>& pointer) {
    const PixelRect whole{0, 0, screen.width, screen.height};
    // The screen's pixels come back where the pointer was and go under where it is.
    const PixelRect area =
        intersectionOf(unionOf(unionOf(changed, pointerShown_), pointer ? pointer->bounds() : PixelRect{}), whole);
    pointerShown_ = pointer ? intersectionOf(pointer->bounds(), whole) : PixelRect{};
    if (area.empty()) return;
    const size_t rowBytes = static_cast<size_t>(screen.width) * 4;
    rgba_.resize(rowBytes * static_cast<size_t>(screen.height));
    const int32_t width = area.right - area.left;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint8_t* in = screen.pixels + static_cast<ptrdiff_t>(y) * screen.yPitchBytes +
                            static_cast<ptrdiff_t>(area.left) * screen.xPitchBytes;
        uint8_t* out = rgba_.data() + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(area.left) * 4;
        if (screen.format == kDisplayFormat565) {
            rgbaFrom565(reinterpret_cast<const uint16_t*>(in), out, width);
        } else {
            rgbaFrom32(reinterpret_cast<const uint32_t*>(in), out, width);
        }
    }
    if (pointer) {
        for (const PixelRect& r : pointer->outline)
            fill(rgba_, screen.width, r, area, 0x000000u);
        for (const PixelRect& r : pointer->cross)
            fill(rgba_, screen.width, r, area, pointer->crossColour);
    }
    kestrelPutCanvas(rgba_.data(), screen.width, screen.height, area.left, area.top, area.right, area.bottom);
}

} // namespace kestrel::platform
