/*
 * Checks how the 240 x 320 screen is placed in a window and how window positions are mapped back
 * to it. The viewport from screenViewport is the input of windowToScreen, so both must agree on
 * scale and offset.
 */
#include <gtest/gtest.h>

#include "platform/ScreenScaling.h"

using namespace kestrel::platform;

TEST(ScreenScaling, TheScreenIsScaledByWholeStepsAndCentred) {
    // For 1000 x 700 the whole steps are 4 across and 2 down; the smaller wins, giving 480 x 640
    // at ((1000 - 480) / 2, (700 - 640) / 2) = (260, 30). An empty window gives an empty viewport.
    const struct {
        int32_t w, h;
        Viewport expected;
    } cases[] = {
        {240, 320, {0, 0, 240, 320}},     {480, 640, {0, 0, 480, 640}},
        {720, 960, {0, 0, 720, 960}},     {1000, 700, {260, 30, 480, 640}}, // wide: bars left and right
        {500, 1000, {10, 180, 480, 640}},                                   // tall: bars above and below
        {479, 639, {119, 159, 240, 320}}, {120, 320, {0, 80, 120, 160}},    // smaller than the screen: scaled down
        {240, 160, {60, 0, 120, 160}},    {0, 100, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Viewport v = screenViewport(c.w, c.h);
        EXPECT_EQ(v.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(v.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(v.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(v.height, c.expected.height) << c.w << "x" << c.h;
    }
    EXPECT_EQ(fittingScale(1920, 1080 - 64), 3);
    EXPECT_EQ(fittingScale(1024, 768 - 64), 2);
    // Neither side fits here, but the scale does not drop below 1.
    EXPECT_EQ(fittingScale(200, 200), 1);
}

TEST(ScreenScaling, WindowPositionsMapToScreenPixelsAndTheBarsToTheEdge) {
    const Viewport v = screenViewport(1000, 700); // scale 2 at (260, 30)
    const struct {
        int32_t wx, wy, sx, sy;
    } cases[] = {
        {260, 30, 0, 0}, {261, 31, 0, 0},      {262, 32, 1, 1},   {739, 669, 239, 319},
        {0, 0, 0, 0},    {999, 699, 239, 319}, {500, 10, 120, 0}, {100, 400, 0, 185},
    };
    for (const auto& c : cases) {
        // No case expects -1, so an output left unwritten fails.
        int32_t sx = -1;
        int32_t sy = -1;
        // (100, 400) lies in the left bar: x is held at 0, while y is still mapped, (400 - 30) / 2
        // = 185.
        windowToScreen(v, c.wx, c.wy, sx, sy);
        EXPECT_EQ(sx, c.sx) << c.wx << "," << c.wy;
        EXPECT_EQ(sy, c.sy) << c.wx << "," << c.wy;
    }
}
