#pragma once
// A colour as scripts give it: either red, green and blue components, or an
// index into the image's palette as scripts count it (0 is the last raw entry).
// A plain record; the script colour value converts to and from it.
#include <cstdint>

namespace kestrel::graphics {

struct Colour {
    bool isPaletteIndex = false;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    int32_t paletteIndex = 0;

    static constexpr Colour rgb(uint8_t r, uint8_t g, uint8_t b) { return {false, r, g, b, 0}; }
    static constexpr Colour index(int32_t n) { return {true, 0, 0, 0, n}; }
    friend bool operator==(const Colour&, const Colour&) = default;
};

} // namespace kestrel::graphics
