#pragma once
// The screen shown on the page's canvas straight from the player's memory:
// the changed rectangle turned into the canvas's RGBA bytes and put there, in
// place of the renderer's whole-window copy, clear and conversion. Browser
// build only.
#include <cstdint>
#include <vector>

#include "platform/Window.h"

namespace kestrel::platform {

class PageCanvas {
  public:
    // Shows `changed` of `screen` (5-6-5 or 32-bit) on the page's canvas.
    void show(const FrameBuffer& screen, const PixelRect& changed);

  private:
    std::vector<uint8_t> rgba_;
};

} // namespace kestrel::platform
