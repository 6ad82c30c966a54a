#pragma once
// The device services the runtime needs besides drawing and sound: the window,
// the last pen position and key code, and the millisecond clock.
#include <cstdint>

#include "platform/Clock.h"
#include "platform/Window.h"

namespace kestrel::platform {

class PlatformObject {
  public:
    // Neither the clock nor the window is owned; both outlive the object.
    // The window may be null (tests): its services then do nothing.
    explicit PlatformObject(Clock& clock, Window* window = nullptr) : clock_(clock), window_(window) {}
    virtual ~PlatformObject() = default;

    int32_t now() { return clock_.nowMs(); }
    int32_t ticks() { return ticksFromMs(now()); }

    Window* window() const { return window_; }
    void postClose() {
        if (window_ != nullptr) window_->postClose();
    }
    void invalidate(const PixelRect& rect) {
        if (window_ != nullptr) window_->invalidate(rect);
    }
    // Presents the invalid part of the screen now (the window's paint handler
    // copies the stage to the display before this returns).
    void update() {
        if (window_ != nullptr) window_->update();
    }
    // Lets a moment pass while a handler waits for the clock (a millisecond on
    // the desktop and in headless runs; nothing without a window).
    void waitBriefly() {
        if (window_ != nullptr) window_->waitBriefly();
    }
    // The present step that ends every frame entry: invalidates `screenRect`
    // (screen pixels, may be empty) and presents at once. The shell counts
    // these calls as the frames entered (traces), so a frame entry calls it
    // exactly once, also when nothing changed.
    void present(const PixelRect& screenRect) {
        if (window_ != nullptr) {
            window_->invalidate(screenRect);
            window_->update();
            window_->frameEntered();
        }
    }
    int32_t displayFormat() const { return window_ != nullptr ? window_->displayFormat() : kDisplayFormat565; }

    int32_t penH = 0;
    int32_t penV = 0;
    uint8_t keyCode = 0;

  private:
    Clock& clock_;
    Window* window_;
};

// The one platform object, set by the shell for the whole run (null before and after).
extern PlatformObject* thePlatform;

} // namespace kestrel::platform
