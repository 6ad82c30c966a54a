#pragma once
// The services of the program's one window that the runtime calls. The desktop
// shell implements them with SDL2, the headless shell without any display.
#include <algorithm>
#include <cstdint>
#include <string_view>

namespace kestrel::platform {

// A rectangle of screen pixels: left and top inside, right and bottom outside.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
    bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle holding both; an empty one adds nothing.
inline PixelRect unionOf(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The part both share; empty (all zero) when they do not meet.
inline PixelRect intersectionOf(const PixelRect& a, const PixelRect& b) {
    const PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    return r.empty() ? PixelRect{} : r;
}

// The emulated handheld screen, portrait.
inline constexpr int32_t kScreenWidth = 240;
inline constexpr int32_t kScreenHeight = 320;

// Display pixel format codes: 16 (5-5-5), -16 (5-6-5), 32.
inline constexpr int32_t kDisplayFormat565 = -16;
inline constexpr int32_t kDisplayFormat32 = 32;

// Direct access to the display's pixels between beginDraw and endDraw. The
// pixel at screen (x, y) starts at pixels + x * xPitchBytes + y * yPitchBytes;
// pitches may be negative (a turned display). `pixels` is null when there is
// no frame buffer; nothing may be drawn then.
struct FrameBuffer {
    uint8_t* pixels = nullptr;
    int32_t xPitchBytes = 0;
    int32_t yPitchBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = kDisplayFormat565; // display format code
    int32_t bitsPerPixel = 16;
};

enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxAnswer { Ok, Yes, No };

class Window {
  public:
    virtual ~Window() = default;
    // Asks the message loop to end after the current message (a posted close).
    virtual void postClose() = 0;
    // Marks a part of the screen to be presented again.
    virtual void invalidate(const PixelRect& rect) = 0;
    // Shows a modal message and waits for the answer.
    virtual MessageBoxAnswer messageBox(std::string_view caption, std::string_view text, MessageBoxButtons buttons) = 0;
    // The pixel format code of the display the stage is presented on.
    virtual int32_t displayFormat() const { return kDisplayFormat565; }
    // Presents the invalid part of the screen before returning (the window's
    // paint handler runs at once); nothing when no part is invalid.
    virtual void update() {}
    // Opens the display's frame buffer for drawing; every call is paired with
    // endDraw, also when the buffer has no pixels.
    virtual FrameBuffer beginDraw() { return {}; }
    // Closes the frame buffer; what was drawn into `changed` reaches the screen.
    virtual void endDraw(const PixelRect& changed) { (void)changed; }
    // Told once at the end of every frame entry, after its present.
    virtual void frameEntered() {}
    // Lets a moment pass while code waits for the clock inside one round of
    // the message loop (no message is delivered meanwhile).
    virtual void waitBriefly() {}
};

} // namespace kestrel::platform
