/*
 * Pins the built-in palettes, the lookups made from palette entries and the conversions between
 * colours and raw pixels to exact numbers. Built-in palettes are reached by position in the shared
 * PaletteSet or by id through paletteById, while small palettes built on the spot cover ties,
 * short counts and the empty case. The conversion tests rest on one rule: a script index counts
 * from the opposite end to a raw entry, so raw = count - 1 - index. The set is shared by the tests
 * in a process and findOrAddPalette grows it, so its size is checked as a minimum or as a
 * difference.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "graphics/ColourConversion.h"
#include "graphics/PaletteSet.h"
#include "graphics/PixelFormat.h"

namespace kestrel::graphics {
namespace {

TEST(Palette, BuiltInPalettesHoldTheirNamedEntries) {
    const PaletteSet& set = PaletteSet::instance();
    // Positions start at 1, so five palettes are needed before at(5) may be asked for. An
    // assertion is used because the references below depend on it.
    ASSERT_GE(set.size(), 5u);
    const Palette& mac = set.at(1);
    const Palette& win = set.at(2);
    const Palette& web = set.at(3);
    const Palette& grey = set.at(4);
    const Palette& two = set.at(5);

    ASSERT_EQ(mac.count(), 256u);
    EXPECT_EQ(mac.colours()[0], 0xFF000000u);
    EXPECT_EQ(mac.colours()[1], 0xFF111111u);
    EXPECT_EQ(mac.colours()[2], 0xFF222222u);
    EXPECT_EQ(mac.colours()[255], 0xFFFFFFFFu);
    // Every colour once: the ramps hold only the levels the cube lacks.
    EXPECT_EQ(std::set<uint32_t>(mac.colours().begin(), mac.colours().end()).size(), 256u);

    ASSERT_EQ(win.count(), 256u);
    // Index first, then colour. The samples sit near both ends of the table, the stretches that
    // the web palette repeats.
    const std::vector<std::pair<size_t, uint32_t>> winRows = {{1, 0xFF800000u}, {7, 0xFFC0C0C0u},   {8, 0xFFC0DCC0u},
                                                              {9, 0xFFA6CAF0u}, {248, 0xFF808080u}, {249, 0xFFFF0000u}};
    for (auto [index, colour] : winRows)
        EXPECT_EQ(win.colours()[index], colour) << "entry " << index;
    EXPECT_EQ(win.colours()[0], 0xFF000000u);
    EXPECT_EQ(win.colours()[255], 0xFFFFFFFFu);

    ASSERT_EQ(web.count(), 256u);
    // Six levels per channel, 0 to 5 * 0x33 = 0xFF, give 216 colours. They are searched for
    // anywhere in the palette, so their order is left open.
    std::set<uint32_t> cube;
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b)
                cube.insert(0xFF000000u | (r * 0x33) << 16 | (g * 0x33) << 8 | b * 0x33);
    for (uint32_t c : cube)
        EXPECT_NE(std::find(web.colours().begin(), web.colours().end(), c), web.colours().end()) << std::hex << c;
    // The first ten and the last ten entries (246 to 255) equal those of the palette at position
    // 2.
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(web.colours()[i], win.colours()[i]);
        EXPECT_EQ(web.colours()[246 + i], win.colours()[246 + i]);
    }

    ASSERT_EQ(grey.count(), 256u);
    // Multiplying by 0x010101 puts i in all three channel bytes without a carry, as i stays below
    // 256: 0x12 gives 0xFF121212.
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(grey.colours()[i], 0xFF000000u + i * 0x010101u);
    ASSERT_EQ(two.count(), 2u);
    EXPECT_EQ(two.colours()[0], 0xFF000000u);
    EXPECT_EQ(two.colours()[1], 0xFFFFFFFFu);
}

TEST(Palette, PaletteByIdChoosesThePosition) {
    const PaletteSet& set = PaletteSet::instance();
    // Id first, then position. The ids 0, -3, 7 and INT32_MIN all lead to the grayscale palette;
    // INT32_MIN is an edge case because its negation does not fit in 32 bits.
    const std::vector<std::pair<int32_t, size_t>> cases = {{-1, 1}, {-102, 2}, {-8, 3}, {-1000, 5},
                                                           {0, 4},  {-3, 4},   {7, 4},  {INT32_MIN, 4}};
    for (auto [id, position] : cases)
        EXPECT_EQ(&paletteById(id), &set.at(position)) << "id " << id;
}

TEST(Palette, FindOrAddPaletteReusesEqualPalettesAndAppendsNewOnes) {
    const Palette& grey = paletteById(0);
    // A copy in separate storage, so getting grey back shows that palettes are matched by their
    // contents and not by address.
    std::vector<uint32_t> entries(grey.colours().begin(), grey.colours().end());
    EXPECT_EQ(&findOrAddPalette(entries), &grey);

    const std::vector<uint32_t> three = {0xFF000000u, 0xFF123456u, 0xFFFFFFFFu};
    // The growth by exactly one needs these three entries to be new to the shared set, so no other
    // test in the process may add the same list.
    const size_t before = PaletteSet::instance().size();
    const Palette& added = findOrAddPalette(three);
    EXPECT_EQ(PaletteSet::instance().size(), before + 1);
    EXPECT_EQ(&findOrAddPalette(three), &added);
    EXPECT_EQ(added.count(), 3u);
    // A prefix of the grayscale entries is a different palette (count differs).
    entries.resize(16);
    EXPECT_NE(&findOrAddPalette(entries), &grey);
}

TEST(Palette, NearestIndexUsesTheWeightedDistance) {
    // Entries that differ from the query in one channel each: the weights
    // decide, not the plain differences.
    const std::vector<uint32_t> colours = {0xFF280000u /* red 40 */, 0xFF001400u /* green 20 */,
                                           0xFF000064u /* blue 100 */};
    const Palette palette(colours);
    // Query black: distances (30*40)^2 = 1440000, (59*20)^2 = 1392400, (11*100)^2 = 1210000.
    EXPECT_EQ(palette.nearestIndex(0, 0, 0), 2u);
    // Ties give the lowest index.
    const std::vector<uint32_t> twins = {0xFF101010u, 0xFF303030u, 0xFF101010u};
    EXPECT_EQ(Palette(twins).nearestIndex(0x10, 0x10, 0x10), 0u);
    // 0x20 lies 16 from both 0x10 and 0x30 in each channel, so all three entries tie and 0 wins.
    // 0x21 is 17 from 0x10 but 15 from 0x30, which moves the answer to entry 1.
    EXPECT_EQ(Palette(twins).nearestIndex(0x20, 0x20, 0x20), 0u);
    EXPECT_EQ(Palette(twins).nearestIndex(0x21, 0x21, 0x21), 1u);
    const Palette& grey = paletteById(0);
    EXPECT_EQ(grey.nearestIndex(255, 255, 255), 255u);
    EXPECT_EQ(grey.nearestIndex(100, 100, 100), 100u);
    // Only black and white to choose from: black is at 6000^2 + 590^2 + 110^2 = 36360200, white at
    // 1650^2 + 14455^2 + 2695^2 = 218932550. The large red value does not outweigh the missing
    // green.
    EXPECT_EQ(paletteById(-1000).nearestIndex(200, 10, 10), 0u);
}

TEST(Palette, InverseTableMapsEveryColourToItsNearestEntry) {
    const Palette& mac = paletteById(-1);
    const uint8_t* inverse = mac.inverseTable();
    for (uint32_t slot : {0u, 1u, 0x1234u, 0x4210u, 0x7FFFu}) {
        // A slot holds five bits each of red, green and blue, and level n stands for the channel
        // value 3 + 8n. Slot 0x1234 has levels 4, 17 and 20, so it is looked up as (35, 139, 163).
        const int32_t r = 3 + 8 * static_cast<int32_t>(slot >> 10), g = 3 + 8 * static_cast<int32_t>((slot >> 5) & 31),
                      b = 3 + 8 * static_cast<int32_t>(slot & 31);
        const uint32_t exact = mac.nearestIndex(r, g, b);
        // An entry whose own reduction is the slot takes precedence.
        bool own = false;
        for (uint32_t i = 0; i < mac.count(); ++i)
            own |= reduce555(mac.colours()[i]) == slot;
        // Slots that an entry reduces to are left out here, since that entry may differ from the
        // nearest one; the loop over the palette's own colours covers them.
        if (!own) {
            EXPECT_EQ(inverse[slot], exact) << "slot " << slot;
        }
    }
    // Exact palette colours come back as an entry of that colour.
    for (uint32_t i = 0; i < mac.count(); ++i)
        EXPECT_EQ(mac.colours()[inverse[reduce555(mac.colours()[i])]], mac.colours()[i]) << "entry " << i;
    // Equal reductions: the last entry wins (grey 0..7 all reduce to 0).
    EXPECT_EQ(paletteById(0).inverseTable()[0], 7u);
    // Greys 248 to 255 all reduce to 0x7FFF, and again the last one is kept.
    EXPECT_EQ(paletteById(0).inverseTable()[0x7FFF], 255u);
}

TEST(Palette, SixteenBitTablesDropTheLowBits) {
    const std::vector<uint32_t> colours = {0xFFFFFFFFu, 0xFF0F1F2Fu, 0xFF808080u};
    const Palette palette(colours);
    EXPECT_EQ(palette.table565()[0], 0xFFFFu);
    EXPECT_EQ(palette.table555()[0], 0x7FFFu);
    // Worked out: 1 << 11 | 7 << 5 | 5 = 0x08E5. Green keeps six bits here but five in the 555
    // table, where the same colour is 1 << 10 | 3 << 5 | 5 = 0x0465.
    EXPECT_EQ(palette.table565()[1], (0x0Fu >> 3) << 11 | (0x1Fu >> 2) << 5 | (0x2Fu >> 3));
    EXPECT_EQ(palette.table555()[1], (0x0Fu >> 3) << 10 | (0x1Fu >> 3) << 5 | (0x2Fu >> 3));
    EXPECT_EQ(palette.table565()[2], 0x8410u);
    // Indexes past the end read as black.
    EXPECT_EQ(palette.table565()[200], 0u);
    // Black carries an opaque top byte here, unlike the plain 0 of the 16-bit tables.
    EXPECT_EQ(palette.drawColours()[200], 0xFF000000u);
}

TEST(ColourConversion, ColourToPixelPerFormat) {
    const Palette& grey = paletteById(0);
    const Palette& two = paletteById(-1000);
    struct Case {
        const Palette* palette;
        Colour colour;
        int32_t format;
        uint32_t expected;
    };
    // Format -16 packs as 565 and 16 as 555, so full red is 0xF800 in one and full green 0x03E0 in
    // the other. Formats 3 and 7 give 0 whatever the colour.
    const Case cases[] = {
        {&grey, Colour::rgb(255, 255, 255), 8, 255},
        {&grey, Colour::index(0), 8, 255}, // script index 0 is the last raw entry
        {&grey, Colour::index(255), 8, 0},
        {&grey, Colour::rgb(10, 10, 10), 4, 10}, // raw nearest index, not inverted
        {&two, Colour::rgb(250, 250, 250), 1, 1},
        {&two, Colour::index(1), 1, 0},
        {&grey, Colour::rgb(255, 0, 0), -16, 0xF800},
        {&grey, Colour::rgb(0, 255, 0), 16, 0x03E0},
        {&grey, Colour::rgb(1, 2, 3), 24, 0xFF010203},
        {&grey, Colour::rgb(1, 2, 3), 32, 0xFF010203},
        {&grey, Colour::rgb(1, 2, 3), 7, 0},
        {&grey, Colour::index(0), -16, 0xFFFF}, // entry 255 white
        {&grey, Colour::index(255), 32, 0xFF000000u},
        {&grey, Colour::index(300), 32, 0xFF000000u}, // outside the palette: entry 0
        {&grey, Colour::index(-1), 32, 0xFF000000u},  // outside on the other side
        {&grey, Colour::index(300), -16, 0},
        {&grey, Colour::index(0), 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colourToPixel(*c.palette, c.colour, c.format), c.expected)
            << "format " << c.format << " index " << c.colour.paletteIndex;
}

TEST(ColourConversion, ColourToRgbAndPixelToColour) {
    const Palette& grey = paletteById(0);
    // An RGB colour comes back with a zero top byte, a palette colour with 0xFF there. Index 5 is
    // raw entry 255 - 5 = 250, which is 0xFA in each channel.
    EXPECT_EQ(colourToRGB(grey, Colour::rgb(1, 2, 3)), 0x010203u);
    EXPECT_EQ(colourToRGB(grey, Colour::index(0)), 0xFFFFFFFFu);
    EXPECT_EQ(colourToRGB(grey, Colour::index(5)), 0xFFFAFAFAu);
    // Outside the palette the answer is 0, whereas colourToPixel falls back to entry 0 and so
    // gives 0xFF000000 at 32 bits.
    EXPECT_EQ(colourToRGB(grey, Colour::index(256)), 0u);
    EXPECT_EQ(colourToRGB(grey, Colour::index(-7)), 0u);

    EXPECT_EQ(pixelToColour(grey, 0xFFFF, -16), Colour::rgb(255, 255, 255));
    EXPECT_EQ(pixelToColour(grey, 0x0000, -16), Colour::rgb(0, 0, 0));
    // Widening repeats the high bits in the low ones: 16 of 31 becomes 16 * 8 + 16 / 4 = 0x84,
    // while the six-bit green 32 becomes 32 * 4 + 32 / 16 = 0x82. In 555 all three channels give
    // 0x84.
    EXPECT_EQ(pixelToColour(grey, 0x8410, -16), Colour::rgb(0x84, 0x82, 0x84));
    EXPECT_EQ(pixelToColour(grey, 0x7FFF, 16), Colour::rgb(255, 255, 255));
    EXPECT_EQ(pixelToColour(grey, 0x4210, 16), Colour::rgb(0x84, 0x84, 0x84));
    EXPECT_EQ(pixelToColour(grey, 0, 8), Colour::index(255));
    EXPECT_EQ(pixelToColour(paletteById(-1000), 1, 1), Colour::index(0));
    EXPECT_EQ(pixelToColour(grey, 0xFF123456u, 32), Colour::rgb(0x12, 0x34, 0x56));
    EXPECT_EQ(pixelToColour(grey, 0xFF123456u, 24), Colour::rgb(0x12, 0x34, 0x56));
}

TEST(ColourConversion, EmptyPaletteAnswersWithoutEntries) {
    const Palette empty(std::span<const uint32_t>{});
    EXPECT_EQ(empty.count(), 0u);
    // Index 0 is returned even though no such entry exists, so a caller must check count() before
    // reading colours() with it.
    EXPECT_EQ(empty.nearestIndex(1, 2, 3), 0u);
    const uint8_t* inverse = empty.inverseTable();
    EXPECT_EQ(inverse[0], 0u);
    EXPECT_EQ(inverse[0x7FFF], 0u);
    EXPECT_EQ(colourToRGB(empty, Colour::index(0)), 0u);
    EXPECT_EQ(colourToPixel(empty, Colour::index(0), -16), 0u);
    EXPECT_EQ(colourToPixel(empty, Colour::rgb(9, 9, 9), 8), 0u);
    // The index rule still applies with no entries: 0 - 1 - 0 = -1.
    EXPECT_EQ(pixelToColour(empty, 0, 8), Colour::index(-1));
    EXPECT_EQ(empty.drawColours()[0], 0xFF000000u);
}

} // namespace
} // namespace kestrel::graphics
