#pragma once
// The colours of the built-in palettes, each from black (index 0) to white.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrel::graphics {

using PaletteColours = std::array<uint32_t, 256>;

// The 8-bit system palette of the Mac kind: black, the grey, blue, green and red
// ramps (the levels 0x11 apart that the cube lacks), then the 6 x 6 x 6 cube up
// to white.
const PaletteColours& systemMacColours();
// The system palette of the Windows kind: the 20 static colours in entries 0..9
// and 246..255, the 6 x 6 x 6 cube in 10..225 and a grey ramp in 226..245.
const PaletteColours& systemWinColours();
// The web palette: the Windows static colours at both ends, the 6 x 6 x 6 cube
// in 10..225 and white filler entries in 226..245.
const PaletteColours& web216Colours();
// Entry i is grey level i.
const PaletteColours& grayscaleColours();
// Black and white.
const std::array<uint32_t, 2>& twoColours();

} // namespace kestrel::graphics
