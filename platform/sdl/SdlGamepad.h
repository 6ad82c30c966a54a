#pragma once
// Gamepads through SDL's game controller API: pads plugged in before or while
// the program runs are opened, their reports go to a GamepadPointer, and the
// pointer is drawn over the scaled screen in the window (never into the
// screen's own pixels) while a pad is in use.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/GamepadPointer.h"
#include "platform/ScreenScaling.h"
#include "platform/Window.h"

struct SDL_Renderer;
struct _SDL_GameController;
union SDL_Event;

namespace kestrel::platform {

class SdlGamepad {
  public:
    // Starts SDL's game controller subsystem; without it no pad is ever seen.
    SdlGamepad();
    ~SdlGamepad();
    SdlGamepad(const SdlGamepad&) = delete;
    SdlGamepad& operator=(const SdlGamepad&) = delete;

    // Takes the event if it is a pad's (true), with the messages it causes
    // appended to `out`.
    bool handle(const SDL_Event& event, std::vector<WindowMessage>& out);
    GamepadPointer& pointer() { return pointer_; }

  private:
    bool started_ = false;
    std::vector<_SDL_GameController*> open_;
    GamepadPointer pointer_;
};

// The pointer's look over the screen's place `viewport` in the window, in
// window pixels: a cross on a black outline, white, or yellow while pressed,
// so that it shows on any picture. Nothing while no pad is in use.
struct PadPointerShape {
    PixelRect outline[2];
    PixelRect cross[2];
    uint32_t crossColour = 0; // 0xRRGGBB
    // The rectangle holding all of it.
    PixelRect bounds() const { return unionOf(outline[0], outline[1]); }
};
std::optional<PadPointerShape> padPointerShape(const Viewport& viewport, const GamepadPointer& pointer);

// The pointer as a small cross over the screen's place `viewport` in the window.
void drawPadPointer(SDL_Renderer* renderer, const Viewport& viewport, const GamepadPointer& pointer);

} // namespace kestrel::platform
