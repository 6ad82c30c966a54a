// Compositing scenes compared with golden pictures (GoldenImages.h).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "graphics/PixelCopier.h"
#include "tests/graphics/GoldenImages.h"
#include "tests/graphics/TestImages.h"

namespace kestrel::graphics {
namespace {

using testing::argb;
using testing::expectGolden;

// Pictures made from rules.
std::unique_ptr<Image> picture(int32_t w, int32_t h, int32_t format, int32_t alpha,
                               const std::function<uint32_t(int32_t, int32_t)>& colour) {
    auto image = testing::makeImage(w, h, format, alpha, -1);
    // The callback's result goes in as the raw pixel value, so the colour is first packed for the
    // 16-bit formats: -16 takes 5-6-5 bits and 16 takes 5-5-5. Other formats get the ARGB number
    // unchanged, so a rule for a palette image must not come through here.
    testing::fillRaw(*image, [&](int32_t x, int32_t y) {
        const uint32_t c = colour(x, y);
        if (format == -16) return testing::to565(c);
        if (format == 16) return testing::to555(c);
        return c;
    });
    return image;
}

uint32_t background(int32_t x, int32_t y) {
    // x * 4 and y * 4 fit in a byte up to coordinate 63 (252), which sets the largest stage this
    // can fill. (x + y) & 8 is 0 or 8, so blue is 128 or 192 in diagonal stripes eight pixels
    // wide.
    return argb(255, static_cast<uint32_t>(x * 4), static_cast<uint32_t>(y * 4),
                static_cast<uint32_t>(128 + ((x + y) & 8) * 8));
}

// A ball: a disc with a lit side on black, the corners white.
uint32_t ball(int32_t x, int32_t y, int32_t size) {
    const double cx = size / 2.0, r = size / 2.0 - 0.5;
    // Distances are taken from pixel centres, hence the 0.5. For size 12 the centre is 6 and the
    // radius 5.5.
    const double dx = x + 0.5 - cx, dy = y + 0.5 - cx;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Outside the disc the 2 by 2 block at the top left is white and the rest is black. For size
    // 12, pixel (1, 1) lies 6.36 from the centre, beyond 5.5, so the whole block is outside.
    if (d > r) return x < 2 && y < 2 ? 0xFFFFFFFFu : 0xFF000000u;
    // The light falls from the top left to the bottom right: 255 where dx + dy is -r or less, 175
    // at the centre, about 62 at the far edge. The ball itself is therefore never black, which the
    // matte in MattesAndMasks relies on.
    const auto light = static_cast<uint32_t>(std::clamp(255.0 - (dx + dy + r) * 80.0 / r, 40.0, 255.0));
    return argb(255, light, light / 2, 255 - light / 2);
}

TEST(Golden, EveryInkOnA565Stage) {
    auto stage = picture(60, 48, -16, 0, background);
    auto sprite = picture(12, 12, 32, 0, [](int32_t x, int32_t y) { return ball(x, y, 12); });
    auto grey = testing::makeImage(12, 12, 8, 0, 0);
    // The ramp runs along the diagonal; the last pixel would be 22 * 12 = 264, so it is held at
    // 255.
    testing::fillRaw(*grey, [](int32_t x, int32_t y) { return static_cast<uint32_t>(std::min(255, (x + y) * 12)); });
    // Twenty inks fill the five by four cells of 12 pixels exactly, which is the 60 by 48 stage.
    // Another ink needs a larger stage and a new golden picture.
    const int32_t inks[] = {0, 1, 2, 3, 4, 5, 6, 7, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 50, 51};
    for (size_t i = 0; i < std::size(inks); ++i) {
        CopyParams p;
        // Index 13 (ink 37) gives column 3 and row 2, so its cell starts at (36, 24).
        const auto x = static_cast<int32_t>(i % 5) * 12, y = static_cast<int32_t>(i / 5) * 12;
        p.dstRect = {x, y, x + 12, y + 12};
        p.srcRect = {0, 0, 12, 12};
        p.ink = inks[i];
        p.blend = inks[i] == 32 ? 96 : 255;
        p.foreColor = inks[i] >= 40 ? 0x402000 : 0x000000;
        // Ink 36 gets black, the colour around the ball, as its background colour; the inks from
        // 40 up get tinted colours instead of black and white. Inks 50 and 51 then replace some of
        // these below.
        p.bgColor = inks[i] == 36 ? 0x000000 : inks[i] >= 40 ? 0xC0C0FF : 0xFFFFFF;
        if (inks[i] == 50) p.foreColor = 0xFFE000;
        if (inks[i] == 51) {
            p.foreColor = 0xFF0000;
            p.bgColor = 0x00FF00;
        }
        // Ink 50 reads the 8-bit grey ramp, the other inks the 32-bit ball.
        copyPixels(*stage, inks[i] == 50 ? grey.get() : sprite.get(), p);
    }
    expectGolden(*stage, "inks_565");
}

TEST(Golden, EveryInkOnA32BitImage) {
    auto stage = picture(60, 48, 32, 0, background);
    auto sprite = picture(12, 12, -16, 0, [](int32_t x, int32_t y) { return ball(x, y, 12); });
    // The formats are the reverse of the test above: a 565 sprite on a 32-bit stage. Inks 50 and
    // 51 are left out, so the last two cells keep the plain background.
    const int32_t inks[] = {0, 1, 2, 3, 4, 5, 6, 7, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41};
    for (size_t i = 0; i < std::size(inks); ++i) {
        CopyParams p;
        const auto x = static_cast<int32_t>(i % 5) * 12, y = static_cast<int32_t>(i / 5) * 12;
        p.dstRect = {x, y, x + 12, y + 12};
        p.srcRect = {0, 0, 12, 12};
        p.ink = inks[i];
        p.blend = inks[i] == 32 ? 160 : 255;
        p.foreColor = 0x204000;
        p.bgColor = inks[i] == 36 ? 0x000000 : 0xA0A0FF;
        if (inks[i] == 0) {
            p.foreColor = 0;
            p.bgColor = 0xFFFFFF;
        }
        copyPixels(*stage, sprite.get(), p);
    }
    expectGolden(*stage, "inks_32");
}

TEST(Golden, AlphaSpritesScaledOntoA565Stage) {
    // Squares of eight pixels alternate between light and dark, so partly covered pixels show
    // against both.
    auto stage = picture(64, 64, -16, 0,
                         [](int32_t x, int32_t y) { return ((x / 8 + y / 8) & 1) != 0 ? 0xFFC0C0C0u : 0xFF404040u; });
    // A soft-edged disc: alpha falls off over the outer two pixels.
    auto sprite = picture(24, 24, 32, 1, [](int32_t x, int32_t y) {
        const double d = std::hypot(x + 0.5 - 12, y + 0.5 - 12);
        // Alpha is 255 up to a distance of about 9.5, 128 at 10.5 and 0 from 11.5 outwards.
        const auto a = static_cast<uint32_t>(std::clamp((11.5 - d) * 128.0, 0.0, 255.0));
        return argb(a, 255, static_cast<uint32_t>(x * 10), static_cast<uint32_t>(y * 10));
    });
    // In order: same size, enlarged to 32, halved to 12, enlarged to 30 past the right and bottom
    // edges, and same size past the left and bottom edges.
    const values::IntRect targets[] = {
        {2, 2, 26, 26}, {30, 2, 62, 34}, {4, 36, 16, 48}, {40, 40, 70, 70}, {-6, 50, 18, 74}};
    for (const auto& r : targets) {
        CopyParams p;
        p.srcRect = {0, 0, 24, 24};
        p.dstRect = r;
        copyPixels(*stage, sprite.get(), p);
    }
    expectGolden(*stage, "alpha_565");
}

TEST(Golden, MattesAndMasks) {
    auto stage = picture(64, 32, -16, 0, background);
    auto sprite = picture(16, 16, 24, 0, [](int32_t x, int32_t y) { return ball(x, y, 16); });
    // The matte: 1 outside the ball (background, not drawn).
    auto matte = testing::makeImage(16, 16, 1);
    // The matte is read from the finished sprite, so the sprite must be filled first. The four
    // white pixels at the top left are not black and get 0, like the ball.
    testing::fillRaw(*matte, [&](int32_t x, int32_t y) { return (colourAt(*sprite, x, y) & 0xFFFFFF) == 0 ? 1u : 0u; });
    // An 8-bit mask fading from left to right.
    auto fade = testing::makeImage(16, 16, 8);
    // 15 * 17 is 255, so the sixteen columns span the whole range of a byte.
    testing::fillRaw(*fade, [](int32_t x, int32_t) { return static_cast<uint32_t>(x * 17); });
    auto sprite565 = picture(16, 16, -16, 0, [](int32_t x, int32_t y) { return ball(x, y, 16); });
    // One set of parameters serves all four copies, and each copy keeps what the earlier ones set:
    // the source rect throughout, and the fade mask from ink 9 on to ink 53. maskImage is a plain
    // pointer, so matte and fade must live until the last copy.
    CopyParams p;
    p.srcRect = {0, 0, 16, 16};
    p.dstRect = {0, 0, 16, 16};
    p.ink = 8;
    p.maskImage = matte.get();
    copyPixels(*stage, sprite.get(), p);
    p.dstRect = {16, 0, 48, 32}; // scaled twice through the matte
    copyPixels(*stage, sprite.get(), p);
    p.dstRect = {48, 0, 64, 16};
    p.ink = 9;
    p.maskImage = fade.get();
    copyPixels(*stage, sprite565.get(), p);
    p.dstRect = {48, 16, 64, 32};
    p.ink = 53;
    // Column 7 of the fade holds 119 and column 8 holds 136, so a limit of 128 divides the sprite
    // down its middle.
    p.bgColor = 0xFFFF80; // draw where the fade is at most 128
    copyPixels(*stage, sprite565.get(), p);
    expectGolden(*stage, "masks_565");
}

TEST(Golden, TurnedSkewedAndFlippedQuads) {
    auto stage = picture(64, 64, -16, 0, [](int32_t, int32_t) { return 0xFF203040u; });
    // A red left edge and a green top edge make each turn or flip recognisable in the picture.
    auto sprite = picture(20, 14, -16, 0, [](int32_t x, int32_t y) {
        return x < 4   ? 0xFFFF0000u
               : y < 4 ? 0xFF00FF00u
                       : argb(255, static_cast<uint32_t>(x * 12), 200, static_cast<uint32_t>(y * 18));
    });
    struct Place {
        float rotation, skew;
        bool flipH, flipV;
        float h, v;
    };
    // The rows try a turn, a skew, a horizontal flip, a turn with a vertical flip, and a turn with
    // a skew.
    const Place places[] = {{30, 0, false, false, 16, 14},
                            {0, 20, false, false, 40, 4},
                            {0, 0, true, false, 38, 24},
                            {200, 0, false, true, 20, 50},
                            {-75, 10, false, false, 50, 44}};
    for (const Place& pl : places) {
        CopyParams p;
        p.srcRect = {0, 0, 20, 14};
        // 10 and 7 are half of the sprite's 20 by 14. No dstRect is set here; the quad alone gives
        // the destination.
        p.quad = computeQuad(10, 7, 20, 14, pl.rotation, pl.skew, pl.flipH, pl.flipV, pl.h, pl.v);
        copyPixels(*stage, sprite.get(), p);
    }
    expectGolden(*stage, "quads_565");
}

TEST(Golden, ColourPicturesOntoAPaletteImage) {
    auto stage = testing::makeImage(64, 32, 8, 0, -1);
    auto colours = picture(32, 32, 32, 0, [](int32_t x, int32_t y) {
        return argb(255, static_cast<uint32_t>(x * 8), static_cast<uint32_t>(y * 8),
                    static_cast<uint32_t>(255 - x * 4));
    });
    auto sprite = picture(16, 16, 24, 0, [](int32_t x, int32_t y) { return ball(x, y, 16); });
    CopyParams p;
    p.srcRect = {0, 0, 32, 32};
    p.dstRect = {0, 0, 64, 32};
    // The first copy doubles the width only and covers the whole stage, so the later copies land
    // on colours already brought into the palette.
    copyPixels(*stage, colours.get(), p);
    p.srcRect = {0, 0, 16, 16};
    p.dstRect = {8, 8, 24, 24};
    p.ink = 36;
    p.bgColor = 0x000000;
    copyPixels(*stage, sprite.get(), p);
    p.dstRect = {36, 4, 60, 28};
    // The ink must go back to 0 because p still holds 36 from the copy before. Blend 128 of 255
    // mixes about half of the enlarged ball with what lies below.
    p.ink = 0;
    p.blend = 128;
    copyPixels(*stage, sprite.get(), p);
    expectGolden(*stage, "palette_8");
}

} // namespace
} // namespace kestrel::graphics
