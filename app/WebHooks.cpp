// What the page calls in the player: the settings written now (the page may
// be closed without another word once it is hidden), the quit button, and the
// screen for the browser tests.
#include <emscripten.h>

#include "app/ScreenCapture.h"
#include "app/Shell.h"

// The running game writes the settings it writes when it stops, and plays on;
// 1 when they were written (the page then keeps them), 0 before the game has
// read them or after it has stopped.
extern "C" EMSCRIPTEN_KEEPALIVE int kestrel_save_settings() { return kestrel::app::saveRunningMovieSettings() ? 1 : 0; }

// The game stops as by its quit button (it has moved to another tab).
extern "C" EMSCRIPTEN_KEEPALIVE void kestrel_quit() { kestrel::app::pressQuitButton(); }

// Writes the current screen as a PNG file in the page's file system; 0 when
// there is no screen or the file cannot be written.
extern "C" EMSCRIPTEN_KEEPALIVE int kestrel_save_screen(const char* file) {
    const kestrel::platform::FrameBuffer* screen = kestrel::app::currentScreen();
    return screen != nullptr && kestrel::app::writeScreenshot(*screen, file) ? 1 : 0;
}
