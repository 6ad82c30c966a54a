#include "platform/sdl/SdlSystemWindow.h"

namespace kestrel::platform {

// SDL's defaults serve X11, Wayland and the browser.
void prepareSystemVideo() {}

} // namespace kestrel::platform
