// Ink arithmetic: each ink's expected pixel is computed here from its formula
// and compared exactly with what copyPixels stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/PixelCopier.h"
#include "tests/graphics/TestImages.h"

namespace kestrel::graphics {
namespace {

using testing::argb;
using testing::channelOf;

// Copies images of a few pixels with copyPixels and compares the raw destination values with
// expectations worked out in the test. `reference` models an unmasked copy and is run for each row
// of kInks over the pixel pairs, on 32-bit and on 565 destinations. `weighed` models the later
// step in which alpha, coverage or a mask value mixes the ink's result into the destination. For
// 16-bit destinations the colours are expanded to 8 bits per channel, computed, and packed again.
// Each copy gets a fresh destination, because the copy overwrites what the expectation is based
// on.
struct InkRow {
    const char* name;
    int32_t ink;
    int32_t blend;
    uint32_t fg, bg;
};

// The ink's result for one source and destination colour; `skip` when the
// destination is left as it is.
uint32_t reference(const InkRow& row, uint32_t s, uint32_t d, bool& skip) {
    skip = false;
    // Most inks work on the colour bits only and take the top byte from the source as it stands.
    const uint32_t sa = s & 0xFF000000u;
    // Runs `op` on red, green and blue, passing destination, source, foreground and background in
    // that order. `op` must return at most 255, or the excess spills into the channel above.
    auto channels = [&](auto op) {
        return sa | op(channelOf(d, 16), channelOf(s, 16), channelOf(row.fg, 16), channelOf(row.bg, 16)) << 16 |
               op(channelOf(d, 8), channelOf(s, 8), channelOf(row.fg, 8), channelOf(row.bg, 8)) << 8 |
               op(channelOf(d, 0), channelOf(s, 0), channelOf(row.fg, 0), channelOf(row.bg, 0));
    };
    auto blended = [&](int32_t level) {
        // Signed arithmetic, because the source may be darker than the destination: from 200 to
        // 100 at level 128 gives -12800 >> 8 = -50, so 150. The shift rounds down, and level 255
        // does not quite reach the source: from 0 to 255 it gives 65025 >> 8 = 254.
        return channels([level](uint32_t dc, uint32_t sc, uint32_t, uint32_t) {
            const int32_t di = static_cast<int32_t>(dc), si = static_cast<int32_t>(sc);
            return static_cast<uint32_t>(di + (((si - di) * level) >> 8));
        });
    };
    // Plain copy turns into colourise as soon as the foreground is not black or the background not
    // white. Only the low 24 bits decide.
    const bool colourised = row.ink == 0 && ((row.fg & 0xFFFFFF) != 0 || (row.bg & 0xFFFFFF) != 0xFFFFFF);
    // The order matters: colourising wins over the blend, and a blend below 255 replaces any other
    // ink except 36 by a plain blend. So ink 7 at blend 100 is expected to give the same as ink 32
    // at 100.
    const int32_t ink = colourised ? 51 : row.blend < 255 && row.ink != 36 ? 32 : row.ink;
    switch (ink) {
    case 1:
        return (d & s & 0xFFFFFF) | sa;
    case 2:
        return ((d ^ ~s) & 0xFFFFFF) | sa;
    case 3:
        return ((d | ~s) & 0xFFFFFF) | sa;
    case 4:
        // The XOR covers 24 bits, so the source's top byte passes through unchanged.
        return s ^ 0xFFFFFF;
    case 5:
        return (d & ~s & 0xFFFFFF) | sa;
    case 6:
        return ((d ^ s) & 0xFFFFFF) | sa;
    case 7:
        return ((d | s) & 0xFFFFFF) | sa;
    case 32:
        return blended(row.blend);
    case 33:
        // Stops at 255, where ink 34 below wraps round: 200 + 100 gives 255 here and 44 there.
        return channels([](uint32_t dc, uint32_t sc, uint32_t, uint32_t) { return std::min(dc + sc, 255u); });
    case 34:
        return channels([](uint32_t dc, uint32_t sc, uint32_t, uint32_t) { return (dc + sc) % 256; });
    case 35:
        return channels([](uint32_t dc, uint32_t sc, uint32_t, uint32_t) { return dc > sc ? dc - sc : 0; });
    case 36:
        // The key is compared without the top byte. When `skip` is set the caller ignores the
        // returned value and expects the old destination pixel.
        skip = (s & 0xFFFFFF) == (row.bg & 0xFFFFFF);
        // Ink 36 is tested against the key first and blended afterwards, which is why it is left
        // out of the replacement by ink 32 above.
        return row.blend < 255 ? blended(row.blend) : s;
    case 37:
        return channels([](uint32_t dc, uint32_t sc, uint32_t, uint32_t) { return std::max(dc, sc); });
    case 38:
        // Adding 256 first keeps the difference positive: 100 + 256 - 200 = 156.
        return channels([](uint32_t dc, uint32_t sc, uint32_t, uint32_t) { return (dc + 256 - sc) % 256; });
    case 39:
        return channels([](uint32_t dc, uint32_t sc, uint32_t, uint32_t) { return std::min(dc, sc); });
    case 40:
        return channels([](uint32_t, uint32_t sc, uint32_t f, uint32_t b) {
            // With foreground 32, background 128 and source 100 this is 32 + 256 - 128 + 50 = 210.
            // Source 200 gives 260, which is capped at 255. As b is at most 255, the sum cannot
            // drop below zero.
            return std::min(f + 256 - b + ((b * sc) >> 8), 255u);
        });
    case 41:
        return channels(
            [](uint32_t, uint32_t sc, uint32_t f, uint32_t b) { return std::min(f + ((b * sc) >> 8), 255u); });
    case 51:
        // Chosen bit by bit: a clear source bit takes the foreground's bit, a set one the
        // background's. The mask also clears the top byte, so the result has alpha 0.
        return ((row.fg & ~s) | (row.bg & s)) & 0xFFFFFF;
    case 52:
        return s | 0xFF000000u; // no mask: alpha 255 - 0
    default:
        return s; // 0, 8 and 9 without a mask, 50 without an 8-bit source, unknown inks
    }
}

// The channels of both colours differ from one another, so swapped channels or swapped colours
// change the result. Rows meant as a plain copy use black and white instead, since these two would
// turn ink 0 into colourise.
constexpr uint32_t kFg = 0x204060, kBg = 0x80C0FF;
const InkRow kInks[] = {
    {"copy", 0, 255, 0, 0xFFFFFF},
    {"transparent", 1, 255, kFg, kBg},
    {"reverse", 2, 255, kFg, kBg},
    {"ghost", 3, 255, kFg, kBg},
    {"notCopy", 4, 255, kFg, kBg},
    {"notTrans", 5, 255, kFg, kBg},
    {"notReverse", 6, 255, kFg, kBg},
    {"notGhost", 7, 255, kFg, kBg},
    {"matte without mask", 8, 255, 0, 0xFFFFFF},
    {"mask without mask", 9, 255, 0, 0xFFFFFF},
    {"blend 128", 32, 128, kFg, kBg},
    {"blend ink at 255", 32, 255, kFg, kBg},
    {"copy at blend 254", 0, 254, 0, 0xFFFFFF},
    {"notGhost at blend 100", 7, 100, kFg, kBg},
    {"addPin", 33, 255, kFg, kBg},
    {"add", 34, 255, kFg, kBg},
    {"subPin", 35, 255, kFg, kBg},
    {"backgroundTransparent", 36, 255, kFg, 0x123456}, // the key is the fourth 32-bit source pixel
    {"backgroundTransparent at blend 200", 36, 200, kFg, 0x123456},
    {"lightest", 37, 255, kFg, kBg},
    {"sub", 38, 255, kFg, kBg},
    {"darkest", 39, 255, kFg, kBg},
    {"lighten", 40, 255, kFg, kBg},
    {"darken", 41, 255, kFg, kBg},
    {"coverage ink with a direct source", 50, 255, kFg, kBg},
    {"colourise", 51, 255, 0xFF0000, 0xFFFFFF},
    {"colourise by colours", 0, 255, kFg, kBg},
    {"alpha from mask without mask", 52, 255, kFg, kBg},
    {"unknown ink", 10, 255, kFg, kBg},
};

// Source and destination pairs; the source's alpha byte is not in use but is
// carried into the result on a 32-bit destination.
const std::pair<uint32_t, uint32_t> kPairs32[] = {
    {0x7FC86400u, 0xFF64C8FFu}, {0x7FFFFFFFu, 0xFF000000u}, {0x7F000000u, 0xFFFFFFFFu},
    {0x7F123456u, 0xFF89ABCDu}, {0x7FC8C8C8u, 0xFF646464u}, {0x7F646464u, 0xFFC8C8C8u},
};
// Raw 565 pixels. They include black on white and white on black, where the pinned and wrapping
// inks differ most.
const std::pair<uint32_t, uint32_t> kPairs565[] = {
    {0xC320u, 0x667Fu}, {0xFFFFu, 0x0000u}, {0x0000u, 0xFFFFu}, {0x11A6u, 0x8D59u}, {0xCE59u, 0x632Cu},
};

// Source and destination rects are the same single row, so nothing is scaled and pixel i of the
// result depends on pair i alone.
CopyParams rowParams(const InkRow& row, int32_t n) {
    CopyParams p;
    p.dstRect = {0, 0, n, 1};
    p.srcRect = {0, 0, n, 1};
    p.ink = row.ink;
    p.blend = row.blend;
    p.foreColor = row.fg;
    p.bgColor = row.bg;
    return p;
}

TEST(Inks, EveryInkOnA32BitDestination) {
    const auto n = static_cast<int32_t>(std::size(kPairs32));
    for (const InkRow& row : kInks) {
        auto src = testing::makeImage(n, 1, 32);
        auto dst = testing::makeImage(n, 1, 32);
        for (int32_t i = 0; i < n; ++i) {
            setPixelRaw(*src, i, 0, kPairs32[i].first);
            setPixelRaw(*dst, i, 0, kPairs32[i].second);
        }
        copyPixels(*dst, src.get(), rowParams(row, n));
        for (int32_t i = 0; i < n; ++i) {
            bool skip = false;
            const uint32_t want = reference(row, kPairs32[i].first, kPairs32[i].second, skip);
            // A skipped pixel must keep its raw value, top byte included.
            EXPECT_EQ(getPixelRaw(*dst, i, 0), skip ? kPairs32[i].second : want)
                << row.name << ", pair " << i << std::hex << ": s " << kPairs32[i].first << " d " << kPairs32[i].second;
        }
    }
}

TEST(Inks, EveryInkOnA565Destination) {
    const auto n = static_cast<int32_t>(std::size(kPairs565));
    // Taken by value, because the key is changed for this format and the table is shared with the
    // 32-bit test.
    for (InkRow row : kInks) {
        if (row.ink == 36) row.bg = testing::from565(0x11A6u) & 0xFFFFFF; // the key is the fourth source pixel
        auto src = testing::makeImage(n, 1, -16);
        auto dst = testing::makeImage(n, 1, -16);
        for (int32_t i = 0; i < n; ++i) {
            setPixelRaw(*src, i, 0, kPairs565[i].first);
            setPixelRaw(*dst, i, 0, kPairs565[i].second);
        }
        copyPixels(*dst, src.get(), rowParams(row, n));
        for (int32_t i = 0; i < n; ++i) {
            bool skip = false;
            const uint32_t s = testing::from565(kPairs565[i].first), d = testing::from565(kPairs565[i].second);
            // The ink works on 8-bit channels, and the result is packed only at the end. Computing
            // on the 5 and 6-bit fields would round differently.
            const uint32_t want = testing::to565(reference(row, s, d, skip));
            EXPECT_EQ(getPixelRaw(*dst, i, 0), skip ? kPairs565[i].second : want)
                << row.name << ", pair " << i << std::hex << ": s " << kPairs565[i].first << " d "
                << kPairs565[i].second;
        }
    }
}

TEST(Inks, ChannelArithmeticExamples) {
    // 200 and 100 in every channel: addPin 255, add 44, subPin (100 - 200) 0, sub 156.
    struct Case {
        int32_t ink;
        uint32_t s, d, want;
    };
    // The expected values are literals, so this test does not lean on `reference`. Both top bytes
    // are 0, which leaves the result without one too.
    const Case cases[] = {
        {33, 0xC8C8C8, 0x646464, 0xFFFFFF},
        {34, 0xC8C8C8, 0x646464, 0x2C2C2C},
        {35, 0xC8C8C8, 0x646464, 0x000000},
        {38, 0xC8C8C8, 0x646464, 0x9C9C9C},
    };
    for (const Case& c : cases) {
        auto src = testing::makeImage(1, 1, 32);
        auto dst = testing::makeImage(1, 1, 32);
        setPixelRaw(*src, 0, 0, c.s);
        setPixelRaw(*dst, 0, 0, c.d);
        CopyParams p;
        p.dstRect = p.srcRect = {0, 0, 1, 1};
        p.ink = c.ink;
        copyPixels(*dst, src.get(), p);
        EXPECT_EQ(getPixelRaw(*dst, 0, 0), c.want) << "ink " << c.ink;
    }
}

TEST(Inks, ColouriseTurnsBlackIntoTheForegroundAndWhiteIntoTheBackground) {
    for (int32_t format : {32, -16, 24}) {
        auto src = testing::makeImage(3, 1, 32);
        setPixelRaw(*src, 0, 0, 0xFF000000u);
        setPixelRaw(*src, 1, 0, 0xFFFFFFFFu);
        setPixelRaw(*src, 2, 0, 0xFF00FF00u);
        auto dst = testing::makeImage(3, 1, format);
        CopyParams p;
        p.dstRect = p.srcRect = {0, 0, 3, 1};
        p.foreColor = 0xFF0000;
        p.bgColor = 0xFFFFFF;
        copyPixels(*dst, src.get(), p);
        // The top byte is masked off because the three destination formats do not agree on what it
        // reads as.
        EXPECT_EQ(colourAt(*dst, 0, 0) & 0xFFFFFF, 0xFF0000u) << format;
        EXPECT_EQ(colourAt(*dst, 1, 0) & 0xFFFFFF, 0xFFFFFFu) << format;
        EXPECT_EQ(colourAt(*dst, 2, 0) & 0xFFFFFF, 0xFFFF00u) << format; // red where s lacks, green from bg
    }
    // The colourised result carries alpha 0 into a 32-bit destination.
    auto src = testing::makeImage(1, 1, 24);
    auto dst = testing::makeImage(1, 1, 32);
    CopyParams p;
    p.dstRect = p.srcRect = {0, 0, 1, 1};
    // A foreground that is not black is enough to start colourising. The source pixel was not set
    // and counts as black, so the foreground itself is stored.
    p.foreColor = 0x0000FF;
    copyPixels(*dst, src.get(), p);
    EXPECT_EQ(getPixelRaw(*dst, 0, 0), 0x000000FFu);
}

struct WriteBackCase {
    const char* name;
    uint32_t s;     // source pixel
    uint32_t d;     // destination pixel
    uint32_t level; // the weight's source: alpha byte, source byte or mask value
};

// d + ((r - d) * a) >> 8 per channel.
uint32_t weighed(uint32_t d, uint32_t r, uint32_t a) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        // Both are signed, since the result may be darker than the destination and the difference
        // is then negative.
        const int32_t dc = static_cast<int32_t>(channelOf(d, shift)), rc = static_cast<int32_t>(channelOf(r, shift));
        out |= static_cast<uint32_t>(dc + (((rc - dc) * static_cast<int32_t>(a)) >> 8)) << shift;
    }
    // The top byte is left 0, and callers for 32-bit destinations OR in the alpha they expect.
    // Example: from 0x10 to 0xF0 at weight 128, 224 * 128 >> 8 = 112, and 16 + 112 = 128 (0x80).
    return out;
}

TEST(WriteBack, AlphaWeighsTheSourceIn) {
    const uint32_t d32 = 0x40102030u;
    // Covers both ends, their neighbours and the middle, because 255 and 0 are handled apart from
    // the weighing.
    for (uint32_t a : {255u, 0u, 128u, 1u, 254u}) {
        const uint32_t s = a << 24 | 0xF08040u;
        auto src = testing::makeImage(1, 1, 32, 1);
        setPixelRaw(*src, 0, 0, s);
        CopyParams p;
        p.dstRect = p.srcRect = {0, 0, 1, 1};

        auto dst32 = testing::makeImage(1, 1, 32);
        setPixelRaw(*dst32, 0, 0, d32);
        copyPixels(*dst32, src.get(), p);
        // At 255 the source is stored whole; weighing would leave red at 16 + (224 * 255 >> 8) =
        // 239 instead of 240. At 0 the destination keeps even its own alpha 0x40. In between, the
        // source's alpha goes into the result.
        const uint32_t want32 = a == 255 ? s : a == 0 ? d32 : weighed(d32, s, a) | a << 24;
        EXPECT_EQ(getPixelRaw(*dst32, 0, 0), want32) << "alpha " << a;

        auto dst565 = testing::makeImage(1, 1, -16);
        setPixelRaw(*dst565, 0, 0, 0x1234);
        copyPixels(*dst565, src.get(), p);
        const uint32_t d = testing::from565(0x1234);
        const uint32_t want565 = a == 255 ? testing::to565(s) : a == 0 ? 0x1234 : testing::to565(weighed(d, s, a));
        EXPECT_EQ(getPixelRaw(*dst565, 0, 0), want565) << "alpha " << a;
    }
}

TEST(WriteBack, CoverageDrawsTheForegroundColour) {
    const uint32_t fg = 0x3366CC;
    for (uint32_t v : {0u, 255u, 100u, 254u}) {
        auto src = testing::makeImage(1, 1, 8);
        setPixelRaw(*src, 0, 0, v);
        CopyParams p;
        p.dstRect = p.srcRect = {0, 0, 1, 1};
        p.ink = 50;
        p.foreColor = fg;
        // The source byte counts backwards: 0 is full coverage and 255 is none, so value 254
        // weighs by just 1.
        const uint32_t a = 255 - v;

        auto dst32 = testing::makeImage(1, 1, 32);
        const uint32_t d32 = 0x00A0B0C0u; // transparent destination
        setPixelRaw(*dst32, 0, 0, d32);
        copyPixels(*dst32, src.get(), p);
        // A partial coverage over alpha 0 leaves alpha a.
        const uint32_t want32 = a == 255 ? 0xFF000000u | fg : a == 0 ? d32 : weighed(d32, fg, a) | a << 24;
        EXPECT_EQ(getPixelRaw(*dst32, 0, 0), want32) << "value " << v;

        auto dst555 = testing::makeImage(1, 1, 16);
        setPixelRaw(*dst555, 0, 0, 0x2D6B);
        copyPixels(*dst555, src.get(), p);
        const uint32_t d = testing::from555(0x2D6B);
        // At coverage 0 the raw 0x2D6B has to survive. At the other values the destination is
        // expanded, weighed and packed again.
        const uint32_t want = a == 255 ? testing::to555(fg) : a == 0 ? 0x2D6B : testing::to555(weighed(d, fg, a));
        EXPECT_EQ(getPixelRaw(*dst555, 0, 0), want) << "value " << v;
    }
    // On an opaque 32-bit destination a partial coverage keeps it opaque.
    auto src = testing::makeImage(1, 1, 8);
    setPixelRaw(*src, 0, 0, 128);
    auto dst = testing::makeImage(1, 1, 32);
    setPixelRaw(*dst, 0, 0, 0xFF000000u);
    CopyParams p;
    p.dstRect = p.srcRect = {0, 0, 1, 1};
    p.ink = 50;
    p.foreColor = 0xFFFFFF;
    copyPixels(*dst, src.get(), p);
    // Value 128 gives a weight of 127, a partial coverage. Only the alpha byte is checked, and it
    // must not fall to 127 as it would over a transparent destination.
    EXPECT_EQ(getPixelRaw(*dst, 0, 0) >> 24, 0xFFu);
}

TEST(WriteBack, MasksLeaveOrWeighTheResult) {
    const uint32_t s = 0x80F08040u, d32 = 0x11223344u;
    auto src = testing::makeImage(1, 1, 32);
    setPixelRaw(*src, 0, 0, s);
    // 8-bit mask values: 0 stores, 255 leaves, others weigh by 255 - value.
    for (uint32_t m : {0u, 255u, 64u, 200u}) {
        auto mask = testing::makeImage(1, 1, 8);
        setPixelRaw(*mask, 0, 0, m);
        for (int32_t ink : {0, 8, 9, 36, 7}) {
            CopyParams p;
            p.dstRect = p.srcRect = {0, 0, 1, 1};
            p.ink = ink;
            p.maskImage = mask.get();
            auto dst = testing::makeImage(1, 1, 32);
            setPixelRaw(*dst, 0, 0, d32);
            copyPixels(*dst, src.get(), p);
            // Of these inks only 7 changes the colour; the others give the source as it is. Ink 36
            // draws too, because its key is left at the default, which this source colour does not
            // match.
            const uint32_t r = ink == 7 ? ((d32 | s) & 0xFFFFFF) | (s & 0xFF000000u) : s;
            const uint32_t a = 255 - m;
            // Unlike coverage, the mask's weight does not become the alpha: a mixed pixel takes
            // the top byte of the ink's result. Mask 200 weighs by 55, so red goes from 34 to 34 +
            // (206 * 55 >> 8) = 78.
            const uint32_t want = a == 255 ? r : a == 0 ? d32 : weighed(d32, r, a) | (r & 0xFF000000u);
            EXPECT_EQ(getPixelRaw(*dst, 0, 0), want) << "mask " << m << " ink " << ink;
        }
    }
    // A set bit of a 1-bit mask leaves the destination whatever the ink.
    auto bits = testing::makeImage(2, 1, 1);
    // Only the left pixel is masked, and it is the only one checked below.
    setPixelRaw(*bits, 0, 0, 1);
    auto two = testing::makeImage(2, 1, 32);
    setPixelRaw(*two, 0, 0, s);
    setPixelRaw(*two, 1, 0, s);
    for (int32_t ink : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 50, 51}) {
        for (int32_t format : {32, -16, 16, 8}) {
            auto dst = testing::makeImage(2, 1, format);
            setPixelRaw(*dst, 0, 0, 0x5A5A);
            CopyParams p;
            p.dstRect = p.srcRect = {0, 0, 2, 1};
            p.ink = ink;
            p.maskImage = bits.get();
            copyPixels(*dst, two.get(), p);
            // An 8-bit pixel holds just the low byte of the 0x5A5A written before the copy.
            EXPECT_EQ(getPixelRaw(*dst, 0, 0), format == 8 ? 0x5Au : 0x5A5Au) << "ink " << ink << " format " << format;
        }
    }
}

TEST(WriteBack, InternalMaskInks) {
    // Ink 52: colour from the source, alpha 255 - mask value, stored as it is.
    auto src = testing::makeImage(3, 1, 24);
    // Three different colours, 0x102030, 0x204060 and 0x306090, so that each pixel's origin can be
    // seen in the result.
    testing::fillRaw(*src, [](int32_t x, int32_t) { return 0x102030u * static_cast<uint32_t>(x + 1); });
    auto mask = testing::makeImage(3, 1, 8);
    testing::fillRaw(*mask, [](int32_t x, int32_t) {
        return std::vector<uint32_t>{0, 255, 100}[static_cast<size_t>(x)];
    });
    auto dst = testing::makeImage(3, 1, 32);
    testing::fillRaw(*dst, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    CopyParams p;
    p.dstRect = p.srcRect = {0, 0, 3, 1};
    p.ink = 52;
    p.maskImage = mask.get();
    copyPixels(*dst, src.get(), p);
    EXPECT_EQ(getPixelRaw(*dst, 0, 0), 0xFF102030u);
    EXPECT_EQ(getPixelRaw(*dst, 1, 0), 0x00204060u);
    // 255 - 100 = 155, or 0x9B. The colour is not mixed with the white destination, and the pixel
    // before it stores its colour even at alpha 0.
    EXPECT_EQ(getPixelRaw(*dst, 2, 0), 0x9B306090u);

    // Ink 53: the source where the mask value is at most bgColor's low byte.
    auto s565 = testing::makeImage(3, 1, -16);
    testing::fillRaw(*s565, [](int32_t, int32_t) { return 0xF800u; });
    // The mask image is refilled in place, so `p` still points to it and keeps its rects from the
    // first half.
    testing::fillRaw(*mask, [](int32_t x, int32_t) {
        return std::vector<uint32_t>{100, 101, 0}[static_cast<size_t>(x)];
    });
    for (int32_t format : {-16, 32}) {
        auto d = testing::makeImage(3, 1, format);
        testing::fillRaw(*d, [](int32_t, int32_t) { return 0x001Fu; });
        p.ink = 53;
        // Only the low byte 0x64 counts; the bytes above it are set to show that they are ignored.
        // Mask values 100 and 0 draw the red source, and 101 leaves the destination.
        p.bgColor = 0xFFFF64; // threshold 100
        copyPixels(*d, s565.get(), p);
        EXPECT_EQ(colourAt(*d, 0, 0) & 0xFFFFFF, 0xFF0000u) << format;
        EXPECT_EQ(getPixelRaw(*d, 1, 0), 0x001Fu) << format;
        EXPECT_EQ(colourAt(*d, 2, 0) & 0xFFFFFF, 0xFF0000u) << format;
    }
}

TEST(WriteBack, TwentyFourBitDestinationsTakeOnlyPlainStores) {
    auto src = testing::makeImage(2, 2, 32, 1);
    testing::fillRaw(*src, [](int32_t, int32_t) { return 0xFFFF0000u; });
    // No bit of this mask is set by the test. A 24-bit destination refuses the copy because a mask
    // is present, not because of its bits.
    auto mask = testing::makeImage(2, 2, 1);
    auto coverage = testing::makeImage(2, 2, 8);
    auto plain = testing::makeImage(2, 2, 32);
    testing::fillRaw(*plain, [](int32_t, int32_t) { return 0xFF00FF00u; });
    struct Case {
        const char* name;
        const Image* src;
        int32_t ink;
        const Image* mask;
        bool draws;
    };
    const Case cases[] = {
        {"alpha source", src.get(), 0, nullptr, false}, {"coverage", coverage.get(), 50, nullptr, false},
        {"mask", plain.get(), 0, mask.get(), false},    {"plain", plain.get(), 0, nullptr, true},
        {"ink 36", plain.get(), 36, nullptr, true},
    };
    for (const Case& c : cases) {
        auto dst = testing::makeImage(2, 2, 24);
        testing::fillRaw(*dst, [](int32_t, int32_t) { return 0x0000FFu; });
        CopyParams p;
        p.dstRect = p.srcRect = {0, 0, 2, 2};
        p.ink = c.ink;
        p.maskImage = c.mask;
        copyPixels(*dst, c.src, p);
        // A 24-bit pixel reads back with 0xFF in its top byte, so the untouched fill 0x0000FF
        // appears as 0xFF0000FF.
        EXPECT_EQ(getPixelRaw(*dst, 1, 1), c.draws ? 0xFF00FF00u : 0xFF0000FFu) << c.name;
    }
}

TEST(WriteBack, BlendZeroDrawsNothing) {
    auto src = testing::makeImage(2, 2, 32);
    testing::fillRaw(*src, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    // Negative blends count as zero and must not reach the arithmetic as negative weights.
    for (int32_t blend : {0, -1, -1000}) {
        auto dst = testing::makeImage(2, 2, 32);
        CopyParams p;
        p.dstRect = p.srcRect = {0, 0, 2, 2};
        p.blend = blend;
        EXPECT_EQ(copyPixelsRoute(*dst, src.get(), p), CopyRoute::Nothing) << blend;
        EXPECT_EQ(getPixelRaw(*dst, 0, 0), 0u);
    }
    // Above 255 counts as opaque.
    auto dst = testing::makeImage(2, 2, 32);
    CopyParams p;
    p.dstRect = p.srcRect = {0, 0, 2, 2};
    // Must end as a plain store: weighing at level 255 would give 254 per channel over black, not
    // the full white expected here.
    p.blend = 100000;
    copyPixels(*dst, src.get(), p);
    EXPECT_EQ(getPixelRaw(*dst, 1, 1), 0xFFFFFFFFu);
}

} // namespace
} // namespace kestrel::graphics
