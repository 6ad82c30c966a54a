#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

int32_t stageFormat(int32_t movieColourDepth, int32_t displayFormat) {
    if (movieColourDepth == 16) return displayFormat == kFormat565 ? kFormat565 : kFormat555;
    if (movieColourDepth == 32) return kFormat32;
    // Left to the display: its own format when the stage can be copied to it raw.
    if (displayFormat == kFormat565 || displayFormat == kFormat555 || displayFormat == kFormat32) return displayFormat;
    return kFormat32;
}

} // namespace kestrel::graphics
