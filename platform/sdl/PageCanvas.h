#pragma once
// The screen shown on the page's canvas straight from the player's memory:
// the changed rectangle turned into the canvas's RGBA bytes and put there,
// with the pad's pointer drawn over it while a pad is in use. The canvas is
// the screen's own size; the page scales it. Browser build only.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Window.h"
#include "platform/sdl/SdlGamepad.h"

namespace kestrel::platform {

class PageCanvas {
  public:
    // Shows `changed` of `screen` (5-6-5 or 32-bit) on the page's canvas, and
    // the pointer (in screen pixels) where it is now instead of where it was.
    void show(const FrameBuffer& screen, const PixelRect& changed, const std::optional<PadPointerShape>& pointer);

  private:
    std::vector<uint8_t> rgba_;
    PixelRect pointerShown_; // where the canvas shows the pointer; empty for nowhere
};

} // namespace kestrel::platform
