/*
 * Places the screen in a window and maps window positions back to screen pixels through the same
 * Viewport. A window without area gives an empty viewport, which windowToScreen answers with 0, 0.
 */
#include "platform/ScreenScaling.h"

#include <algorithm>

#include "platform/Window.h"

namespace kestrel::platform {

int32_t fittingScale(int32_t width, int32_t height) {
    return std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
}

Viewport screenViewport(int32_t windowWidth, int32_t windowHeight) {
    Viewport v;
    if (windowWidth <= 0 || windowHeight <= 0) return v;
    // Unlike fittingScale this may be 0, which sends a window too small for the screen to the
    // proportional branches.
    const int32_t scale = std::min(windowWidth / kScreenWidth, windowHeight / kScreenHeight);
    if (scale >= 1) {
        v.width = kScreenWidth * scale;
        v.height = kScreenHeight * scale;
    } else if (int64_t{windowWidth} * kScreenHeight <= int64_t{windowHeight} * kScreenWidth) {
        // Narrower than the screen's shape: full width, bars above and below.
        v.width = windowWidth;
        // For a 240 x 320 screen, a window of 120 x 400 gets 120 * 320 / 240 = 160 rows, and y
        // becomes (400 - 160) / 2 = 120.
        v.height = std::max(1, static_cast<int32_t>(int64_t{windowWidth} * kScreenHeight / kScreenWidth));
    } else {
        v.height = windowHeight;
        v.width = std::max(1, static_cast<int32_t>(int64_t{windowHeight} * kScreenWidth / kScreenHeight));
    }
    v.x = (windowWidth - v.width) / 2;
    v.y = (windowHeight - v.height) / 2;
    return v;
}

void windowToScreen(const Viewport& viewport, int32_t wx, int32_t wy, int32_t& sx, int32_t& sy) {
    if (viewport.width <= 0 || viewport.height <= 0) {
        sx = 0;
        sy = 0;
        return;
    }
    const int64_t dx = std::clamp<int64_t>(int64_t{wx} - viewport.x, 0, viewport.width - 1);
    const int64_t dy = std::clamp<int64_t>(int64_t{wy} - viewport.y, 0, viewport.height - 1);
    // The clamp keeps the result below kScreenWidth: for 240 columns shown 480 wide, dx 479 gives
    // 479 * 240 / 480 = 239.
    sx = static_cast<int32_t>(dx * kScreenWidth / viewport.width);
    sy = static_cast<int32_t>(dy * kScreenHeight / viewport.height);
}

} // namespace kestrel::platform
