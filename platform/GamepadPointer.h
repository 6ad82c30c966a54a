#pragma once
// A gamepad as the stylus: the left stick and the direction pad move a pointer
// over the screen, the south button (A, Cross) presses the pen where the
// pointer is, Start is the handheld's start button and Back its quit button.
// The shells feed it what the pad reports and draw the pointer while the pad
// is in use; what it sends is the same pen, key and quit messages a mouse and
// keyboard send.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/WindowMessage.h"

namespace kestrel::platform {

enum class PadControl : uint8_t {
    StickX, // the left stick, -1 (left) to 1 (right)
    StickY, // -1 (up) to 1 (down)
    Left,   // the direction pad and the buttons: 1 pressed, 0 released
    Right,
    Up,
    Down,
    South,
    Start,
    Back,
};

struct PadInput {
    PadControl control = PadControl::South;
    float value = 0;
};

// The control called `name` in input scripts ("a", "start", "back", "left",
// "right", "up", "down"); nothing for another name.
std::optional<PadControl> padButtonNamed(std::string_view name);

class GamepadPointer {
  public:
    // Fastest pointer speeds in screen pixels per second: the stick pushed
    // all the way (its response is gentler near the middle), and the pad.
    static constexpr float kStickSpeed = 360.0f;
    static constexpr float kPadSpeed = 160.0f;
    // Stick positions nearer the middle than this count as the middle.
    static constexpr float kDeadZone = 0.2f;

    // One report from the pad; the messages it causes are appended to `out`.
    void apply(const PadInput& input, std::vector<WindowMessage>& out);
    // Moves the pointer for `ms` milliseconds at the current stick and pad
    // positions; a pen move when it reaches another pixel.
    void advance(int32_t ms, std::vector<WindowMessage>& out);
    // The pad went away: the pen is lifted if it was down, and the pointer hidden.
    void release(std::vector<WindowMessage>& out);
    // Another pointing device was used: the pointer is hidden until the pad is used again.
    void hide() { inUse_ = false; }

    bool inUse() const { return inUse_; }
    // The stick or the pad is pushed: the pointer moves as time passes.
    bool moving() const { return speedX() != 0.0f || speedY() != 0.0f; }
    bool penDown() const { return penDown_; }
    int32_t x() const;
    int32_t y() const;

  private:
    float speedX() const;
    float speedY() const;
    WindowMessage penMessage(MessageKind kind) const;

    float x_ = 120.0f; // the middle of the screen
    float y_ = 160.0f;
    float stickX_ = 0;
    float stickY_ = 0;
    bool left_ = false;
    bool right_ = false;
    bool up_ = false;
    bool down_ = false;
    bool penDown_ = false;
    bool inUse_ = false;
};

} // namespace kestrel::platform
