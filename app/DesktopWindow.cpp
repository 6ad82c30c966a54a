/*
 * Chooses how the window opens from the command line and the remembered placement, and stores the
 * placement at the end if it differs from the one at opening.
 */
#include "app/DesktopWindow.h"

#include "platform/WindowPlacement.h"

namespace kestrel::app {

platform::SdlWindowOptions desktopWindowOptions(const Options& options, const std::string& title,
                                                int32_t displayFormat) {
    platform::SdlWindowOptions w{title, options.scale, options.fullscreen, 0, 0, displayFormat};
    // An explicit scale skips the remembered size and fullscreen state alike.
    if (options.scale > 0) return w;
    if (const auto remembered = platform::readWindowPlacement(platform::windowPlacementFile())) {
        w.width = remembered->width;
        w.height = remembered->height;
        // Either source can turn fullscreen on; the option cannot turn a remembered one off.
        w.fullscreen = options.fullscreen || remembered->fullscreen;
    }
    return w;
}

void rememberPlacement(const platform::SdlWindow& window) {
    const platform::WindowPlacement placement = window.placement();
    if (placement == window.openedWith()) return;
    if (const auto file = platform::windowPlacementFile(); !file.empty())
        platform::writeWindowPlacement(file, placement);
}

} // namespace kestrel::app
