/*
 * Turns gamepad input into the window messages of a pen, a key and a quit button. apply() records
 * stick and pad state and sends button messages at once, while advance() turns the recorded state
 * into movement over elapsed time. The position is kept in fractions of a pixel, and messages
 * carry whole pixels.
 */
#include "platform/GamepadPointer.h"

#include <algorithm>
#include <cmath>

#include "platform/DesktopKeys.h"

namespace kestrel::platform {

namespace {

// The stick's response: nothing in the dead zone, then growing with the
// square of the deflection, so small corrections stay slow.
float stickResponse(float value) {
    const float magnitude = std::min(std::fabs(value), 1.0f);
    if (magnitude <= GamepadPointer::kDeadZone) return 0;
    // Rescaled so that the response starts from 0 at the edge of the dead zone, without a jump,
    // and reaches 1 at full deflection. Halfway between, t = 0.5 gives 0.25, and copysign restores
    // the direction lost by fabs.
    const float t = (magnitude - GamepadPointer::kDeadZone) / (1.0f - GamepadPointer::kDeadZone);
    return std::copysign(t * t, value);
}

// Opposite directions held together cancel to 0.
float onOff(bool negative, bool positive) { return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f); }

} // namespace

std::optional<PadControl> padButtonNamed(std::string_view name) {
    constexpr std::pair<std::string_view, PadControl> kNames[] = {
        {"a", PadControl::South},   {"start", PadControl::Start}, {"back", PadControl::Back},
        {"left", PadControl::Left}, {"right", PadControl::Right}, {"up", PadControl::Up},
        {"down", PadControl::Down},
    };
    for (const auto& [n, control] : kNames)
        if (n == name) return control;
    return std::nullopt;
}

int32_t GamepadPointer::x() const { return static_cast<int32_t>(x_); }
int32_t GamepadPointer::y() const { return static_cast<int32_t>(y_); }

// Stick and pad add up, so using both moves the pointer faster than either alone.
float GamepadPointer::speedX() const { return stickResponse(stickX_) * kStickSpeed + onOff(left_, right_) * kPadSpeed; }
float GamepadPointer::speedY() const { return stickResponse(stickY_) * kStickSpeed + onOff(up_, down_) * kPadSpeed; }

WindowMessage GamepadPointer::penMessage(MessageKind kind) const {
    WindowMessage m;
    m.kind = kind;
    m.x = x();
    m.y = y();
    return m;
}

void GamepadPointer::apply(const PadInput& input, std::vector<WindowMessage>& out) {
    // Buttons arrive as a number too; from one half upwards they count as pressed.
    const bool pressed = input.value >= 0.5f;
    // Letting go of the stick alone does not bring the pointer back.
    if (input.control != PadControl::StickX && input.control != PadControl::StickY) inUse_ = true;
    WindowMessage m;
    switch (input.control) {
    case PadControl::StickX:
        stickX_ = input.value;
        inUse_ = inUse_ || stickResponse(input.value) != 0;
        break;
    case PadControl::StickY:
        stickY_ = input.value;
        inUse_ = inUse_ || stickResponse(input.value) != 0;
        break;
    case PadControl::Left:
        left_ = pressed;
        break;
    case PadControl::Right:
        right_ = pressed;
        break;
    case PadControl::Up:
        up_ = pressed;
        break;
    case PadControl::Down:
        down_ = pressed;
        break;
    case PadControl::South:
        // Only a change sends a message, so repeated reports of the same state cannot produce a
        // second PenDown or an unmatched PenUp.
        if (pressed != penDown_) {
            penDown_ = pressed;
            out.push_back(penMessage(pressed ? MessageKind::PenDown : MessageKind::PenUp));
        }
        break;
    case PadControl::Start:
        if (const DesktopKey* start = findDesktopKey("f4")) {
            // No state is kept for this button: each report sends a message, even one that repeats
            // the last.
            m.kind = pressed ? MessageKind::KeyDown : MessageKind::KeyUp;
            m.key = start->virtualKey;
            out.push_back(m);
        }
        break;
    case PadControl::Back:
        if (pressed) {
            m.kind = MessageKind::QuitButton;
            out.push_back(m);
        }
        break;
    }
}

void GamepadPointer::advance(int32_t ms, std::vector<WindowMessage>& out) {
    const float vx = speedX();
    const float vy = speedY();
    if (ms <= 0 || (vx == 0 && vy == 0)) return;
    const int32_t oldX = x();
    const int32_t oldY = y();
    const float seconds = static_cast<float>(ms) / 1000.0f;
    // The upper limit lies just under the width, so that cutting to an integer gives the last
    // column: for a width of 240, 239.999 becomes 239.
    x_ = std::clamp(x_ + vx * seconds, 0.0f, static_cast<float>(kScreenWidth) - 0.001f);
    y_ = std::clamp(y_ + vy * seconds, 0.0f, static_cast<float>(kScreenHeight) - 0.001f);
    // Slow movement adds up silently until a whole pixel is crossed. At 30 pixels a second and 16
    // ms a step, 10.0 goes to 10.48 and 10.96 without a message, then 11.44 sends one.
    if (x() != oldX || y() != oldY) out.push_back(penMessage(MessageKind::PenMove));
}

void GamepadPointer::release(std::vector<WindowMessage>& out) {
    // Sent before the reset, which clears penDown_ and the position the message needs; a held pen
    // would otherwise never be lifted.
    if (penDown_) out.push_back(penMessage(MessageKind::PenUp));
    *this = GamepadPointer{};
}

} // namespace kestrel::platform
