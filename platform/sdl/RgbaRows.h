#pragma once
// Rows of screen pixels as a canvas takes them: R, G, B, 255 bytes.
#include <cstdint>

namespace kestrel::platform {

// 5-6-5 pixels, each channel widened by repeating its top bits below it.
void rgbaFrom565(const uint16_t* in, uint8_t* out, int32_t count);
// 0xAARRGGBB pixels (the alpha byte is not shown).
void rgbaFrom32(const uint32_t* in, uint8_t* out, int32_t count);

} // namespace kestrel::platform
