/*
 * Reads a frame buffer through its pointer and two pitches, either whole into a new image, which
 * the PNG path then writes, or one pixel at a time as a colour. Nothing here changes the buffer.
 */
#include "app/ScreenCapture.h"

#include <cstring>

#include "graphics/PixelFormat.h"
#include "graphics/PngFile.h"

namespace kestrel::app {

std::unique_ptr<graphics::Image> imageOfScreen(const platform::FrameBuffer& screen) {
    if (screen.pixels == nullptr) return nullptr;
    // At 32 bits the depth alone decides and the buffer's own format field is ignored.
    const int32_t format = screen.bitsPerPixel == 32 ? graphics::kFormat32 : screen.format;
    auto image = graphics::createImage(screen.width, screen.height, format, 0, 0);
    if (image == nullptr || !image->hasPixels()) return nullptr;
    const int32_t bytesPerPixel = screen.bitsPerPixel / 8;
    for (int32_t y = 0; y < screen.height; ++y) {
        for (int32_t x = 0; x < screen.width; ++x) {
            // Stepping by both pitches lets source pixels lie apart or rows run in any order; the
            // copy packs them side by side.
            const uint8_t* from = screen.pixels + ptrdiff_t{x} * screen.xPitchBytes + ptrdiff_t{y} * screen.yPitchBytes;
            std::memcpy(image->row(y) + ptrdiff_t{x} * bytesPerPixel, from, static_cast<size_t>(bytesPerPixel));
        }
    }
    return image;
}

bool writeScreenshot(const platform::FrameBuffer& screen, const std::filesystem::path& file) {
    const auto image = imageOfScreen(screen);
    return image != nullptr && graphics::writePng(*image, file);
}

uint32_t screenColour(const platform::FrameBuffer& screen, int32_t x, int32_t y) {
    // Outside the screen the result is 0, the same value as a black pixel.
    if (screen.pixels == nullptr || x < 0 || y < 0 || x >= screen.width || y >= screen.height) return 0;
    const uint8_t* at = screen.pixels + ptrdiff_t{x} * screen.xPitchBytes + ptrdiff_t{y} * screen.yPitchBytes;
    if (screen.bitsPerPixel == 32) {
        uint32_t p = 0;
        std::memcpy(&p, at, sizeof p);
        return p & 0xFFFFFFu;
    }
    // Every depth other than 32 is read as two bytes.
    uint16_t p = 0;
    std::memcpy(&p, at, sizeof p);
    const uint32_t colour = screen.format == graphics::kFormat555 ? graphics::expand555(p) : graphics::expand565(p);
    return colour & 0xFFFFFFu;
}

} // namespace kestrel::app
