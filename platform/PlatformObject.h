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
