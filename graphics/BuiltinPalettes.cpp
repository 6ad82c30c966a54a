/*
 * Builds the built-in palettes as compile-time tables of opaque 0xFFRRGGBB colours and hands out
 * references to them. The Windows and web tables share the static colours and the cube, and differ
 * in the twenty entries between. The Mac table is written in sequence, so the order of its loops
 * fixes its indexes. Assertions pin chosen entries, so a shifted layout fails to build.
 */
#include "graphics/BuiltinPalettes.h"

#include <cstddef>

namespace kestrel::graphics {

namespace {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// The levels between the cube's 0x33 steps: 0x11, 0x22, 0x44, ... 0xEE.
constexpr std::array<uint32_t, 10> kRampLevels = {0x11, 0x22, 0x44, 0x55, 0x77, 0x88, 0xAA, 0xBB, 0xDD, 0xEE};

// The twenty static colours of the Windows kind: ten low, ten high.
constexpr std::array<uint32_t, 10> kStaticLow = {
    rgb(0x00, 0x00, 0x00), rgb(0x80, 0x00, 0x00), rgb(0x00, 0x80, 0x00), rgb(0x80, 0x80, 0x00), rgb(0x00, 0x00, 0x80),
    rgb(0x80, 0x00, 0x80), rgb(0x00, 0x80, 0x80), rgb(0xC0, 0xC0, 0xC0), rgb(0xC0, 0xDC, 0xC0), rgb(0xA6, 0xCA, 0xF0),
};
constexpr std::array<uint32_t, 10> kStaticHigh = {
    rgb(0xFF, 0xFB, 0xF0), rgb(0xA0, 0xA0, 0xA4), rgb(0x80, 0x80, 0x80), rgb(0xFF, 0x00, 0x00), rgb(0x00, 0xFF, 0x00),
    rgb(0xFF, 0xFF, 0x00), rgb(0x00, 0x00, 0xFF), rgb(0xFF, 0x00, 0xFF), rgb(0x00, 0xFF, 0xFF), rgb(0xFF, 0xFF, 0xFF),
};

// The 6 x 6 x 6 cube from black to white (red slowest, blue fastest) written
// from `first` on.
constexpr void putCube(PaletteColours& c, std::size_t first) {
    // Writes 216 entries, so a start of 10 ends at 225, just below the high static colours.
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b)
                c[first++] = rgb(r * 0x33, g * 0x33, b * 0x33);
}

constexpr void putStatics(PaletteColours& c) {
    for (std::size_t i = 0; i < 10; ++i) {
        c[i] = kStaticLow[i];
        c[246 + i] = kStaticHigh[i];
    }
}

constexpr PaletteColours makeMac() {
    PaletteColours c{};
    std::size_t i = 0;
    c[i++] = rgb(0, 0, 0);
    // One running index places the ramps: greys at 1 to 10, blues at 11 to 20, greens at 21 to 30,
    // reds at 31 to 40.
    for (uint32_t v : kRampLevels)
        c[i++] = rgb(v, v, v);
    for (uint32_t v : kRampLevels)
        c[i++] = rgb(0, 0, v);
    for (uint32_t v : kRampLevels)
        c[i++] = rgb(0, v, 0);
    for (uint32_t v : kRampLevels)
        c[i++] = rgb(v, 0, 0);
    // The cube without its black corner (entry 0 is black already): 41..255.
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b)
                if (r + g + b != 0) c[i++] = rgb(r * 0x33, g * 0x33, b * 0x33);
    return c;
}

constexpr PaletteColours makeWin() {
    PaletteColours c{};
    putStatics(c);
    putCube(c, 10);
    // Twenty greys evenly between the darkest and lightest static greys.
    for (uint32_t i = 0; i < 20; ++i) {
        // Multiplying before dividing spreads the rounding: i = 1 gives 8 + 12 = 20, i = 2 gives 8
        // + 25 = 33, and i = 19 lands exactly on 248. A step rounded first to 12 would stop at
        // 236.
        const uint32_t v = 0x08 + i * 0xF0 / 19;
        c[226 + i] = rgb(v, v, v);
    }
    return c;
}

constexpr PaletteColours makeWeb() {
    PaletteColours c{};
    putStatics(c);
    putCube(c, 10);
    // Without this the entries would keep the 0 of the empty table, whose top byte is not opaque.
    for (std::size_t i = 226; i < 246; ++i)
        c[i] = rgb(0xFF, 0xFF, 0xFF);
    return c;
}

constexpr PaletteColours makeGrayscale() {
    PaletteColours c{};
    // The multiplication copies i into all three channels without a carry, as i stays below 256:
    // 128 gives 0xFF808080.
    for (uint32_t i = 0; i < 256; ++i)
        c[i] = 0xFF000000u + i * 0x010101u;
    return c;
}

constexpr PaletteColours kMac = makeMac();
constexpr PaletteColours kWin = makeWin();
constexpr PaletteColours kWeb = makeWeb();
constexpr PaletteColours kGrayscale = makeGrayscale();
constexpr std::array<uint32_t, 2> kTwo = {0xFF000000u, 0xFFFFFFFFu};

// White at 255 shows that the ramps and the cube fill the table exactly; 41 holds the first cube
// colour after the skipped black.
static_assert(kMac[255] == 0xFFFFFFFFu && kMac[1] == 0xFF111111u && kMac[41] == 0xFF000033u);
static_assert(kWin[1] == 0xFF800000u && kWin[7] == 0xFFC0C0C0u && kWin[8] == 0xFFC0DCC0u && kWin[9] == 0xFFA6CAF0u);
static_assert(kWin[248] == 0xFF808080u && kWin[249] == 0xFFFF0000u && kWin[255] == 0xFFFFFFFFu);
static_assert(kWeb[10] == 0xFF000000u && kWeb[225] == 0xFFFFFFFFu);

} // namespace

const PaletteColours& systemMacColours() { return kMac; }
const PaletteColours& systemWinColours() { return kWin; }
const PaletteColours& web216Colours() { return kWeb; }
const PaletteColours& grayscaleColours() { return kGrayscale; }
const std::array<uint32_t, 2>& twoColours() { return kTwo; }

} // namespace kestrel::graphics
