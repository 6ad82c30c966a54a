#pragma once
// The desktop window opens as it was last closed (its size, fullscreen or
// not) unless the command line says otherwise, and its placement is kept
// when the program ends, if it changed while the program ran: a start with
// --scale or --fullscreen changes nothing that is remembered by itself.
#include <cstdint>
#include <string>

#include "app/Options.h"
#include "platform/sdl/SdlWindow.h"

namespace kestrel::app {

// The window's options: --scale and --fullscreen win over the remembered
// placement; --fullscreen keeps the remembered size to come back to.
platform::SdlWindowOptions desktopWindowOptions(const Options& options, const std::string& title,
                                                int32_t displayFormat);

// Keeps the window's placement in the data folder for the next start, when it
// is not the one the window opened with.
void rememberPlacement(const platform::SdlWindow& window);

} // namespace kestrel::app
