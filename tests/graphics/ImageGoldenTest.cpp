// Scenes drawn through the image methods, compared with golden pictures
// (GoldenImages.h) exactly.
#include <gtest/gtest.h>

#include "graphics/ImageValue.h"
#include "tests/graphics/GoldenImages.h"
#include "tests/graphics/ImageValueSupport.h"
#include "values/ColorObject.h"
#include "values/PointObject.h"
#include "values/RectObject.h"
#include "values/SymbolObject.h"

namespace kestrel::graphics {
namespace {

namespace sym = values::sym;
using testing::callMethod;
using testing::newImageValue;
using testing::pictureOf;
using testing::propList;
using values::Datum;

using ImageGolden = testing::ImageValueTest;

Datum R(int32_t l, int32_t t, int32_t r, int32_t b) { return values::makeRect(l, t, r, b); }
Datum rgb(int32_t r, int32_t g, int32_t b) { return values::makeRgb(r, g, b); }

// Builds the property list that draw and fill take. For a fill, #color paints the inside and
// #bgColor the outline, whose width is #lineSize; a line size of 0 leaves the outline out.
Datum shape(int32_t type, Datum colour, int32_t lineSize, Datum bgColour = rgb(0, 0, 0)) {
    return propList({{sym::kShapeType, values::symbolValue(type)},
                     {sym::kColor, colour},
                     {sym::kBgColor, bgColour},
                     {sym::kLineSize, Datum(lineSize)}});
}

// Every shape with thin, odd and even pens, a flood fill inside an outline.
void drawScene(const Datum& image) {
    // The ground covers all 64 by 64 pixels, and later shapes paint over earlier ones. Changing
    // the order of these calls changes the golden pictures.
    callMethod(image, sym::kFill, {R(0, 0, 64, 64), rgb(20, 24, 60)});
    callMethod(image, sym::kFill, {R(4, 4, 40, 26), shape(sym::kRoundRect, rgb(240, 200, 40), 3, rgb(200, 40, 40))});
    callMethod(image, sym::kDraw, {R(42, 4, 62, 30), shape(sym::kOval, rgb(80, 220, 120), 2)});
    callMethod(image, sym::kDraw, {R(4, 30, 28, 54), shape(sym::kRect, rgb(255, 255, 255), 4)});
    // This thin outline lies one pixel inside the white frame: the frame's pen of 4 leaves 8 to 24
    // free across, and the outline starts at 9.
    callMethod(image, sym::kDraw, {R(9, 35, 23, 49), shape(sym::kRoundRect, rgb(255, 150, 0), 1)});
    // The seed is the middle of the outline just drawn. The outline must come first, as it is what
    // holds the fill back.
    callMethod(image, sym::kFloodFill, {values::makePoint(16, 42), rgb(120, 60, 160)});
    callMethod(image, sym::kFill, {R(30, 32, 60, 60), shape(sym::kOval, rgb(60, 140, 240), 0)});
    // The top is greater than the bottom, so the line rises from the lower left to the upper right
    // and crosses the blue oval.
    callMethod(image, sym::kDraw, {R(2, 62, 62, 34), shape(sym::kLine, rgb(250, 120, 200), 5)});
    callMethod(image, sym::kDraw, {R(34, 40, 56, 52), rgb(255, 255, 0)});
    // Here the left is greater than the right, which draws the line from right to left.
    callMethod(image, sym::kDraw, {R(56, 36, 34, 58), rgb(0, 255, 255)});
    callMethod(image, sym::kDraw, {R(46, 8, 58, 26), shape(sym::kLine, rgb(255, 255, 255), 2)});
}

TEST_F(ImageGolden, ShapesOn32Bits) {
    const Datum image = newImageValue(64, 64, 32);
    drawScene(image);
    testing::expectGolden(pictureOf(image), "shapes_32");
}

// The same scene needs its own golden picture, because 5-6-5 pixels cannot hold all the bits of
// the 32-bit colours.
TEST_F(ImageGolden, ShapesOn565) {
    const Datum image = newImageValue(64, 64, -16);
    drawScene(image);
    testing::expectGolden(pictureOf(image), "shapes_565");
}

TEST_F(ImageGolden, TheMatteOfAPictureOnWhite) {
    // White ground; a ring whose hole stays white inside; a shape touching the
    // border; a white channel reaching in from the right.
    const Datum image = newImageValue(48, 48, 8);
    // Without further arguments a fill is white, and it must come first since a new 8-bit image
    // reads as raw 0, which is black.
    callMethod(image, sym::kFill, {R(0, 0, 48, 48)});
    callMethod(image, sym::kDraw, {R(4, 4, 28, 28), shape(sym::kOval, rgb(0, 0, 0), 3)});
    callMethod(image, sym::kFill, {R(30, 0, 44, 20), shape(sym::kRoundRect, rgb(90, 90, 90), 0)});
    callMethod(image, sym::kFill, {R(8, 32, 44, 44), shape(sym::kRect, rgb(40, 40, 40), 0)});
    // The channel is cut into the bar after the bar is drawn. It reaches the right border, so its
    // white joins the outside, while the white in the ring is shut in.
    callMethod(image, sym::kFill, {R(20, 36, 48, 40), shape(sym::kRect, rgb(255, 255, 255), 0)});
    const Datum matte = callMethod(image, sym::kCreateMatte, {}).value;
    // An empty matte would leave nothing worth comparing, so the test stops here.
    ASSERT_FALSE(pictureOf(matte).emptyMatte());
    testing::expectGolden(pictureOf(matte), "matte_1");
}

} // namespace
} // namespace kestrel::graphics
