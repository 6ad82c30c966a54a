// floodFill and the mattes: the scanline seed fill against a breadth-first
// search written apart from it, a maze drawn as text, the bound of its segment
// stack, and mattes seeded from the border.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "graphics/FloodFill.h"
#include "graphics/Matte.h"
#include "graphics/SeedFill.h"
#include "tests/graphics/ImageValueSupport.h"
#include "tests/graphics/TestImages.h"

namespace kestrel::graphics {
namespace {

using testing::art;
using testing::lines;

// An 8-bit image from text: '#' raw 0, '.' raw 255, '*' raw 100.
std::unique_ptr<Image> fromText(std::initializer_list<const char*> rows) {
    // The first row alone sets the width, so there must be at least one row and the others must be
    // as long as it: a shorter one would be read past its end.
    const auto h = static_cast<int32_t>(rows.size());
    const auto w = static_cast<int32_t>(std::strlen(*rows.begin()));
    auto image = testing::makeImage(w, h, 8);
    int32_t y = 0;
    for (const char* row : rows) {
        for (int32_t x = 0; x < w; ++x)
            setPixelRaw(*image, x, y, row[x] == '#' ? 0 : row[x] == '*' ? 100 : 255);
        ++y;
    }
    return image;
}

const std::map<uint32_t, char> kMazeLegend{{0, '#'}, {255, '.'}, {100, '*'}};

// The 4-connected region of the seed's raw value, by breadth-first search.
std::vector<bool> regionOf(const Image& image, int32_t sx, int32_t sy) {
    // The seed must lie inside the image, since it is read and marked before any bounds check.
    const int32_t w = image.width(), h = image.height();
    std::vector<bool> in(static_cast<size_t>(w) * static_cast<size_t>(h));
    const uint32_t seed = getPixelRaw(image, sx, sy) & 0xFFFFFF;
    std::deque<std::pair<int32_t, int32_t>> queue{{sx, sy}};
    in[static_cast<size_t>(sy * w + sx)] = true;
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        for (const auto& [nx, ny] :
             {std::pair{x - 1, y}, std::pair{x + 1, y}, std::pair{x, y - 1}, std::pair{x, y + 1}}) {
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const auto i = static_cast<size_t>(ny * w + nx);
            if (in[i] || (getPixelRaw(image, nx, ny) & 0xFFFFFF) != seed) continue;
            // A pixel is marked when it is queued, not when it is taken out, so it enters the
            // queue once at most and the search ends.
            in[i] = true;
            queue.emplace_back(nx, ny);
        }
    }
    return in;
}

// The seed at (1, 1) reaches the far end only by turning up, down, left and right through the
// corridors. Two white pockets have no way in and must keep their '.': the 2 by 2 one at (3, 3)
// and the single pixel at (6, 10).
TEST(FloodFill, FillsTheMazeThroughEveryTurnAndLeavesClosedPockets) {
    auto maze = fromText({
        "################",
        "#......#.......#",
        "#.####.#.#####.#",
        "#.#..#.#.#...#.#",
        "#.#..#...#.#.#.#",
        "#.####.###.#.#.#",
        "#......#...#...#",
        "########.#######",
        "#..#.....#.....#",
        "#..#.###.#.###.#",
        "#....#.#...#...#",
        "################",
    });
    EXPECT_TRUE(floodFill(*maze, 1, 1, 100));
    EXPECT_EQ(art(*maze, kMazeLegend), lines({
                                           "################",
                                           "#******#*******#",
                                           "#*####*#*#####*#",
                                           "#*#..#*#*#***#*#",
                                           "#*#..#***#*#*#*#",
                                           "#*####*###*#*#*#",
                                           "#******#***#***#",
                                           "########*#######",
                                           "#**#*****#*****#",
                                           "#**#*###*#*###*#",
                                           "#****#.#***#***#",
                                           "################",
                                       }));
}

TEST(FloodFill, MatchesABreadthFirstSearchOnNoise) {
    std::mt19937 random(4711);
    for (int round = 0; round < 40; ++round) {
        auto image = testing::makeImage(61, 47, 8);
        const int density = 35 + round % 30;
        testing::fillRaw(*image,
                         [&](int32_t, int32_t) { return static_cast<int>(random() % 100) < density ? 0u : 255u; });
        const auto sx = static_cast<int32_t>(random() % 61), sy = static_cast<int32_t>(random() % 47);
        // The expected region has to be taken before the fill changes the image. The noise holds
        // only 0 and 255, so afterwards a pixel equal to 100 is one the fill wrote.
        const std::vector<bool> expected = regionOf(*image, sx, sy);
        const uint32_t before = getPixelRaw(*image, sx, sy);
        ASSERT_TRUE(floodFill(*image, sx, sy, 100));
        for (int32_t y = 0; y < 47; ++y)
            for (int32_t x = 0; x < 61; ++x)
                ASSERT_EQ(getPixelRaw(*image, x, y) == 100, expected[static_cast<size_t>(y * 61 + x)])
                    << "round " << round << " seed " << sx << "," << sy << " value " << before << " at " << x << ","
                    << y;
    }
}

TEST(FloodFill, NothingHappensWhenTheSeedCannotChange) {
    auto image = fromText({"....", ".##.", "...."});
    const std::string before = art(*image, kMazeLegend);
    EXPECT_FALSE(floodFill(*image, 0, 0, 255)); // already that value
    EXPECT_FALSE(floodFill(*image, 4, 0, 100)); // outside
    EXPECT_FALSE(floodFill(*image, 0, -1, 100));
    // 0x1FF stores as 255, the seed's own value: the fill could never end.
    EXPECT_FALSE(floodFill(*image, 0, 0, 0x1FF));
    EXPECT_EQ(art(*image, kMazeLegend), before);

    // A 1-bit pixel keeps the lowest bit of the value: 2 is binary 10 and becomes the 0 already
    // there, 3 is binary 11 and becomes 1. The last check looks at the corner opposite the seed.
    auto bits = testing::makeImage(9, 3, 1);
    EXPECT_FALSE(floodFill(*bits, 0, 0, 2)); // stores as 0
    EXPECT_TRUE(floodFill(*bits, 0, 0, 3));  // stores as 1
    EXPECT_EQ(getPixelRaw(*bits, 8, 2), 1u);

    auto quarter = testing::makeImage(8, 8, 2); // 2-bit pixels cannot be read
    EXPECT_FALSE(floodFill(*quarter, 0, 0, 3));
    auto none = testing::makeImage(0, 4, 8);
    EXPECT_FALSE(floodFill(*none, 0, 0, 3));
}

TEST(FloodFill, MatchesTheLow24BitsAndWritesTheWholeValue) {
    // The first two pixels differ just in the top byte, so they match and both are filled; the
    // third has 0xFF0001 against 0xFF0000 and stays. The written value brings its own top byte,
    // 0x12.
    auto image = testing::makeImage(3, 1, 32);
    setPixelRaw(*image, 0, 0, 0x00FF0000);
    setPixelRaw(*image, 1, 0, 0x80FF0000);
    setPixelRaw(*image, 2, 0, 0xFFFF0001);
    EXPECT_TRUE(floodFill(*image, 0, 0, 0x12345678));
    EXPECT_EQ(getPixelRaw(*image, 0, 0), 0x12345678u);
    EXPECT_EQ(getPixelRaw(*image, 1, 0), 0x12345678u);
    EXPECT_EQ(getPixelRaw(*image, 2, 0), 0xFFFF0001u);
}

TEST(FloodFill, ReachesEveryPixelOfImagesWiderAndTallerThan16Bits) {
    // 70000 is above 65535, so a coordinate cut to 16 bits would wrap to 70000 - 65536 = 4464. The
    // seed sits in the last corner, so the checks at the first pixel and the middle need the fill
    // to cross the whole length.
    for (const auto& [w, h] : {std::pair{70000, 2}, std::pair{2, 70000}}) {
        auto image = testing::makeImage(w, h, 8);
        ASSERT_TRUE(floodFill(*image, w - 1, h - 1, 9));
        EXPECT_EQ(getPixelRaw(*image, 0, 0), 9u);
        EXPECT_EQ(getPixelRaw(*image, w / 2, h / 2), 9u);
        EXPECT_EQ(getPixelRaw(*image, w - 1, 0), 9u);
    }
}

TEST(FloodFill, SegmentsBeyondTheStackAreDropped) {
    // A comb: a solid base row and 2-row teeth one pixel apart. Scanning the
    // first row of teeth pushes one segment per tooth; those past the stack's
    // size are dropped, so the tips of the last teeth stay unfilled.
    constexpr int32_t kTeeth = kSeedFillSegments + 500;
    // Teeth stand on the even columns in rows 0 and 1, and row 2 joins them all. Tooth t is
    // therefore column 2 * t, with its root in row 1 and its tip in row 0.
    auto comb = testing::makeImage(2 * kTeeth, 3, 8);
    testing::fillRaw(*comb, [](int32_t x, int32_t y) { return y == 2 || x % 2 == 0 ? 255u : 0u; });
    // The fill still returns true when segments were dropped, so the result does not tell whether
    // the whole region was reached.
    ASSERT_TRUE(floodFill(*comb, 0, 2, 100));
    int32_t roots = 0, tips = 0;
    for (int32_t t = 0; t < kTeeth; ++t) {
        roots += getPixelRaw(*comb, 2 * t, 1) == 100 ? 1 : 0;
        tips += getPixelRaw(*comb, 2 * t, 0) == 100 ? 1 : 0;
    }
    // The roots are all filled, as scanning row 1 needs no entry per tooth. Each tip needs its
    // own, so their number cannot exceed the stack's size; the lower bound leaves a few entries of
    // slack.
    EXPECT_EQ(roots, kTeeth);
    EXPECT_GT(tips, kSeedFillSegments - 10);
    EXPECT_LE(tips, kSeedFillSegments);
    for (int32_t x = 1; x < 2 * kTeeth; x += 2)
        ASSERT_EQ(getPixelRaw(*comb, x, 0), 0u) << x;
}

const std::map<uint32_t, char> kMatteLegend{{0, '.'}, {1, 'x'}};

// White counts as background only if a path of white joins it to the border. The white inside the
// ring has none, so it comes out as 0, like the black around it.
TEST(Matte, MarksTheWhiteReachableFromTheBorder) {
    auto picture = fromText({
        "..........",
        "..######..",
        "..#....#..",
        "..#.##.#..",
        "..######..",
        "....#.....",
    });
    auto matte = createMatte(*picture, 1);
    ASSERT_NE(matte, nullptr);
    EXPECT_EQ(matte->depth(), 1);
    EXPECT_FALSE(matte->emptyMatte());
    EXPECT_EQ(art(*matte, kMatteLegend), lines({
                                             "xxxxxxxxxx",
                                             "xx......xx",
                                             "xx......xx",
                                             "xx......xx",
                                             "xx......xx",
                                             "xxxx.xxxxx",
                                         }));
}

TEST(Matte, WithoutBackgroundOnTheBorderItIsEmpty) {
    auto framed = fromText({"#####", "#...#", "#####"});
    auto matte = createMatte(*framed, 1);
    ASSERT_NE(matte, nullptr);
    EXPECT_TRUE(matte->emptyMatte());
    EXPECT_EQ(art(*matte, kMatteLegend), lines({".....", ".....", "....."}));

    // A 2-bit image cannot be read and a width of 0 has no pixels; both still give a matte object,
    // not null, that reports itself empty.
    for (int32_t format : {2, 8}) {
        auto blank = testing::makeImage(format == 2 ? 8 : 0, 4, format);
        auto nothing = createMatte(*blank, 1);
        ASSERT_NE(nothing, nullptr);
        EXPECT_TRUE(nothing->emptyMatte()) << format;
    }
}

TEST(Matte, WhiteInEveryFormat) {
    // Each case pairs the raw white of a format with a value that must not pass for it. For 16 the
    // top bit counts, so 0x7FFF is white and 0xFFFF is not; for -16 one cleared bit, 0xFFDF, is
    // enough; for 32 a top byte of 0 does not keep 0x00FFFFFF from being white.
    struct Case {
        int32_t format;
        uint32_t white, other;
    };
    for (const Case c : {Case{1, 1, 0}, Case{4, 15, 14}, Case{16, 0x7FFF, 0xFFFF}, Case{-16, 0xFFFF, 0xFFDF},
                         Case{24, 0xFFFFFF, 0xFFFFFE}, Case{32, 0x00FFFFFF, 0xFFFFFFFE}}) {
        auto image = testing::makeImage(3, 3, c.format);
        testing::fillRaw(*image, [&](int32_t x, int32_t) { return x == 1 ? c.other : c.white; });
        auto matte = createMatte(*image, 1);
        EXPECT_EQ(art(*matte, kMatteLegend), lines({"x.x", "x.x", "x.x"})) << "format " << c.format;
    }
}

TEST(Matte, AlphaImagesUseTheThreshold) {
    // Alpha 0 around, 100 in a ring, 255 in the middle.
    auto image = testing::makeImage(7, 7, 32, 1);
    // d is the larger of the two axis distances from the centre (3, 3), which makes square rings:
    // 3 is the border, 2 the ring inside it, 0 and 1 the 3 by 3 middle. The colour is white
    // throughout, so alpha alone can decide.
    testing::fillRaw(*image, [](int32_t x, int32_t y) {
        const int32_t d = std::max(std::abs(x - 3), std::abs(y - 3));
        return (d == 3 ? 0u : d == 2 ? 100u : 255u) << 24 | 0xFFFFFF;
    });
    // Alpha below the threshold is background: with 1 that is just alpha 0, with 101 the ring of
    // 100 joins it, and with 0 no alpha is low enough, so the matte is empty.
    EXPECT_EQ(art(*createMatte(*image, 1), kMatteLegend),
              lines({"xxxxxxx", "x.....x", "x.....x", "x.....x", "x.....x", "x.....x", "xxxxxxx"}));
    EXPECT_EQ(art(*createMatte(*image, 101), kMatteLegend),
              lines({"xxxxxxx", "xxxxxxx", "xx...xx", "xx...xx", "xx...xx", "xxxxxxx", "xxxxxxx"}));
    EXPECT_TRUE(createMatte(*image, 0)->emptyMatte());
    // Without useAlpha the picture is all white: everything is background.
    image->setUseAlpha(false);
    EXPECT_EQ(art(*createMatte(*image, 1), kMatteLegend),
              lines({"xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx", "xxxxxxx"}));
}

} // namespace
} // namespace kestrel::graphics
