#pragma once
// Where the emulated screen lies in a window of any size: scaled by a whole
// factor with nearest-neighbour pixels, centred, with black bars around it
// (scaled down proportionally only when the window is smaller than the screen).
#include <cstdint>

namespace kestrel::platform {

struct Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The largest whole factor at which the screen fits in `width` x `height`, at least 1.
int32_t fittingScale(int32_t width, int32_t height);

// The screen's place in a window of `windowWidth` x `windowHeight`.
Viewport screenViewport(int32_t windowWidth, int32_t windowHeight);

// The screen pixel under window position (wx, wy); positions in the bars give
// the nearest edge pixel.
void windowToScreen(const Viewport& viewport, int32_t wx, int32_t wy, int32_t& sx, int32_t& sy);

} // namespace kestrel::platform
