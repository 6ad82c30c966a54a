#pragma once
// SDL's key codes as the desktop keys of platform/DesktopKeys.h.
#include <cstdint>

#include "platform/DesktopKeys.h"

namespace kestrel::platform {

// The desktop key of an SDL key code (SDL_Keycode), or null for keys the
// device has no use for.
const DesktopKey* desktopKeyForSdl(int32_t sdlKeycode);

} // namespace kestrel::platform
