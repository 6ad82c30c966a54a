#pragma once
// The messages a shell window delivers to the window procedure: what the
// device's window system would send (input, focus, paint, close), already in
// screen pixels and virtual keys.
#include <cstdint>

#include "platform/Window.h"

namespace kestrel::platform {

enum class MessageKind : uint8_t {
    Close,      // a close was posted (postClose): the window goes away
    Quit,       // the message loop ends; `value` is the exit code
    SetFocus,   // the application came to the foreground
    KillFocus,  // the application went to the background
    Paint,      // `rect` of the screen must be presented again
    KeyDown,    // virtual key `key` went down (also while it repeats)
    KeyUp,      // virtual key `key` went up
    Char,       // character `key` was typed; `extended` for the keypad's Enter
    PenMove,    // the pen moved to (x, y)
    PenDown,    // the pen touched the screen at (x, y)
    PenUp,      // the pen left the screen at (x, y)
    LowMemory,  // the system is short of memory
    Command,    // menu command `value`
    QuitButton, // the user asked to quit (Ctrl+Q, the window's close button)
};

struct WindowMessage {
    MessageKind kind = MessageKind::Paint;
    int32_t x = 0; // screen pixels
    int32_t y = 0;
    uint32_t key = 0; // virtual key or character
    bool extended = false;
    int32_t value = 0;
    PixelRect rect;
};

} // namespace kestrel::platform
