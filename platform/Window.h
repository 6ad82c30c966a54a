#pragma once
// The services of the program's one window that the runtime calls. The desktop
// shell implements them with SDL2, the headless shell without any display.
#include <cstdint>
#include <string_view>

namespace kestrel::platform {

// A rectangle of screen pixels: left and top inside, right and bottom outside.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The emulated handheld screen, portrait.
inline constexpr int32_t kScreenWidth = 240;
inline constexpr int32_t kScreenHeight = 320;

// Display pixel format codes: 16 (5-5-5), -16 (5-6-5), 32.
inline constexpr int32_t kDisplayFormat565 = -16;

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
};

} // namespace kestrel::platform
