#include "platform/sdl/DisplayConnection.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#define KESTREL_WATCH_X11 1
#endif

namespace kestrel::platform {

#ifdef KESTREL_WATCH_X11

namespace {

// The X library's I/O error handler and its setter, declared here: SDL loads
// the library itself, and the program does not link it.
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

SetIoErrorHandler setHandler = nullptr;
IoErrorHandler previousHandler = nullptr;
std::function<void()> lostAction;

// The X library ends the process when this returns, so it never does.
int onConnectionLost(void*) {
    static bool handling = false;
    if (!handling) {
        handling = true;
        std::fputs("kestrel: the connection to the display was lost; saving and ending\n", stderr);
        if (lostAction) lostAction();
    }
    // Threads still run (sound): no exit handlers, no destructors of globals.
    std::_Exit(1);
}

} // namespace

bool watchDisplayConnection(std::function<void()> onLost) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
    // Only the copy SDL already loaded: the handle keeps it from going away meanwhile.
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return false;
    setHandler = reinterpret_cast<SetIoErrorHandler>(dlsym(library, "XSetIOErrorHandler"));
    if (setHandler == nullptr) {
        dlclose(library);
        return false;
    }
    lostAction = std::move(onLost);
    previousHandler = setHandler(&onConnectionLost);
    return true;
}

void stopWatchingDisplayConnection() {
    if (setHandler == nullptr) return;
    setHandler(previousHandler);
    setHandler = nullptr;
    previousHandler = nullptr;
    lostAction = nullptr;
}

#else

bool watchDisplayConnection(std::function<void()>) { return false; }
void stopWatchingDisplayConnection() {}

#endif

} // namespace kestrel::platform
