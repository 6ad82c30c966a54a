#pragma once
// A broken connection to the X display (the server ended, the session went)
// ends the program from inside whichever window-system call noticed it, with
// no way back into the loop. While a watch is set, `onLost` runs first (the
// shell saves the settings there), then the program ends with exit code 1.
// Only SDL's X11 driver is watched; with any other the watch does nothing.
#include <functional>

namespace kestrel::platform {

// Call after the window is made (the X library is loaded then). True when the
// display is watched.
bool watchDisplayConnection(std::function<void()> onLost);
// Puts back what was there before watchDisplayConnection.
void stopWatchingDisplayConnection();

} // namespace kestrel::platform
