#pragma once
// The desktop window opens as it was last closed (its size, fullscreen or
// not) unless the command line says otherwise, and its placement is kept
// when the program ends.
#include <cstdint>
#include <string>

#include "app/Options.h"
#include "platform/sdl/SdlWindow.h"

namespace kestrel::app {

// The window's options: --scale and --fullscreen win over the remembered placement.
platform::SdlWindowOptions desktopWindowOptions(const Options& options, const std::string& title,
                                                int32_t displayFormat);

// Keeps the window's placement in the data folder for the next start.
void rememberPlacement(const platform::SdlWindow& window);

} // namespace kestrel::app
