#pragma once
// Pictures of the presented screen: the frame buffer of a shell window as an
// image, and as a PNG file.
#include <filesystem>
#include <memory>

#include "graphics/Image.h"
#include "platform/Window.h"

namespace kestrel::app {

// A copy of the screen in its own format (5-6-5 or 32 bits); null when the
// frame buffer has no pixels.
std::unique_ptr<graphics::Image> imageOfScreen(const platform::FrameBuffer& screen);

// Writes the screen as a PNG file; false when it cannot be written.
bool writeScreenshot(const platform::FrameBuffer& screen, const std::filesystem::path& file);

// The colour (0xRRGGBB) of screen pixel (x, y).
uint32_t screenColour(const platform::FrameBuffer& screen, int32_t x, int32_t y);

} // namespace kestrel::app
