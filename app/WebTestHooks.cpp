// What the browser tests read from the page: the screen as the player holds
// it, before the page scales it.
#include <emscripten.h>

#include "app/ScreenCapture.h"
#include "app/Shell.h"

// Writes the current screen as a PNG file in the page's file system; 0 when
// there is no screen or the file cannot be written.
extern "C" EMSCRIPTEN_KEEPALIVE int kestrel_save_screen(const char* file) {
    const kestrel::platform::FrameBuffer* screen = kestrel::app::currentScreen();
    return screen != nullptr && kestrel::app::writeScreenshot(*screen, file) ? 1 : 0;
}
