#include "platform/sdl/SdlSystemWindow.h"

#include <windows.h>

#include <SDL.h>

#include "platform/windows/WindowClass.h"

namespace kestrel::platform {

// The icon shown in the title bar and the task bar: the program's icon resource.
constexpr char kIconResource[] = "104";

void prepareSystemVideo() {
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON, kIconResource);
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON_SMALL, kIconResource);
    // The window is measured in the display's own pixels on every monitor, so
    // the whole-factor scaling stays sharp rather than being stretched by Windows.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    // The window's class is the program's own, so that a later start finds it
    // (with the icon above, which the class carries; SDL's own class styles).
    SDL_RegisterApp(windows::kWindowClass, CS_BYTEALIGNCLIENT | CS_OWNDC, nullptr);
}

} // namespace kestrel::platform
