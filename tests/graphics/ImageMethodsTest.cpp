// The image methods as scripts call them: their argument forms, their answers
// and their "no effect" cases, one table per method, and the owner told
// exactly when pixels change.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "graphics/ImageObject.h"
#include "graphics/ImageValue.h"
#include "graphics/PaletteSet.h"
#include "graphics/PixelCopier.h"
#include "tests/graphics/ImageValueSupport.h"
#include "tests/graphics/TestImages.h"
#include "values/ColorObject.h"
#include "values/PointObject.h"
#include "values/RectObject.h"
#include "values/String.h"
#include "values/SymbolObject.h"

namespace kestrel::graphics {
namespace {

namespace sym = values::sym;
using testing::callMethod;
using testing::newImageValue;
using testing::pictureOf;
using testing::propList;
using values::Datum;
using values::IntRect;

using ImageMethods = testing::ImageValueTest;

Datum P(int32_t h, int32_t v) { return values::makePoint(h, v); }
Datum R(int32_t l, int32_t t, int32_t r, int32_t b) { return values::makeRect(l, t, r, b); }
Datum S(int32_t id) { return values::symbolValue(id); }
Datum rgb(int32_t r, int32_t g, int32_t b) { return values::makeRgb(r, g, b); }
Datum F(double v) { return Datum(v); }

// Each accepted form is turned into one rect, which is then clipped to the 10 by 8 image. Other
// counts or types are refused, and a refused call must leave the answer unwritten.
TEST_F(ImageMethods, CropTakesARectTwoPointsOrFourNumbers) {
    struct Case {
        const char* name;
        std::vector<Datum> args;
        bool handled;
        int32_t w, h;
    };
    // In "floats round" 1.4 becomes 1 and 6.5 becomes 7, so the crop is 7 - 2 = 5 wide and 5 - 1 =
    // 4 high. Inverted and far rects are accepted and give an image of 0 by 0, not a refusal.
    const Case cases[] = {
        {"rect", {R(2, 1, 6, 5)}, true, 4, 4},
        {"points", {P(2, 1), P(6, 5)}, true, 4, 4},
        {"numbers", {Datum(2), Datum(1), Datum(6), Datum(5)}, true, 4, 4},
        {"floats round", {F(2.0), F(1.4), F(6.5), Datum(5)}, true, 5, 4},
        {"clipped", {R(-5, -5, 100, 100)}, true, 10, 8},
        {"inverted", {R(6, 5, 2, 1)}, true, 0, 0},
        {"far away", {R(1 << 30, 1 << 30, INT32_MAX, INT32_MAX)}, true, 0, 0},
        {"nothing", {}, false, 0, 0},
        {"one point", {P(2, 1)}, false, 0, 0},
        {"three numbers", {Datum(1), Datum(2), Datum(3)}, false, 0, 0},
        {"five numbers", {Datum(1), Datum(2), Datum(3), Datum(4), Datum(5)}, false, 0, 0},
        {"rect and more", {R(0, 0, 2, 2), Datum(1)}, false, 0, 0},
        {"point and number", {P(0, 0), Datum(1)}, false, 0, 0},
        {"a list", {testing::list({Datum(0), Datum(0), Datum(2), Datum(2)})}, false, 0, 0},
        {"a string", {Datum("rect(0, 0, 2, 2)")}, false, 0, 0},
    };
    const Datum image = newImageValue(10, 8, 8);
    for (const Case& c : cases) {
        const testing::CallResult r = callMethod(image, sym::kCrop, c.args);
        EXPECT_EQ(r.handled, c.handled) << c.name;
        if (!c.handled) {
            EXPECT_TRUE(r.untouched()) << c.name;
            // A refused call has no answer to look at.
            continue;
        }
        ASSERT_EQ(r.value.typeCode(), sym::kImage) << c.name;
        EXPECT_EQ(r.value.getProp(sym::kWidth).toInteger(), c.w) << c.name;
        EXPECT_EQ(r.value.getProp(sym::kHeight).toInteger(), c.h) << c.name;
    }
}

TEST_F(ImageMethods, CropAndDuplicateCopyRawPixelsExactly) {
    // A fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random(99);
    for (int32_t format : {1, 2, 4, 8, 16, -16, 24, 32}) {
        // 21 pixels do not end on a byte boundary in the 1, 2 and 4-bit formats, which exercises
        // the part-filled last byte of a row.
        const Datum image = newImageValue(21, 9, format, 1, -1);
        Image& source = pictureOf(image);
        testing::fillRandom(source, random);
        // Column 3 lies inside a byte in the packed formats, so the crop has to shift bits instead
        // of copying whole bytes. The result is 17 - 3 = 14 wide and 8 - 2 = 6 high.
        const Datum part = callMethod(image, sym::kCrop, {R(3, 2, 17, 8)}).value;
        const Image& copy = pictureOf(part);
        ASSERT_EQ(copy.width(), 14);
        EXPECT_EQ(copy.format(), source.format());
        // Addresses are compared: the copy must refer to the same palette, not to one with equal
        // colours.
        EXPECT_EQ(&copy.palette(), &source.palette());
        EXPECT_EQ(copy.useAlpha(), source.useAlpha());
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 14; ++x) {
                if (format == 2) break; // 2-bit pixels read as 0; compared by bytes below
                ASSERT_EQ(getPixelRaw(copy, x, y), getPixelRaw(source, x + 3, y + 2)) << format << " " << x << "," << y;
            }
        if (format == 2) {
            // Columns 4..15 of the source start on a byte boundary: bytes 1..3.
            const Datum aligned = callMethod(image, sym::kCrop, {R(4, 2, 16, 8)}).value;
            // A byte holds four 2-bit pixels, so the twelve columns fill three bytes, and the
            // source row is read from its second byte on.
            for (int32_t y = 0; y < 6; ++y)
                EXPECT_EQ(std::memcmp(pictureOf(aligned).row(y), source.row(y + 2) + 1, 3), 0) << y;
        }
        const Datum whole = callMethod(image, sym::kDuplicate, {}).value;
        // The duplicate is another object, yet compares equal in content, so later drawing in one
        // need not show in the other.
        EXPECT_NE(whole.object(), image.object());
        EXPECT_TRUE(whole == image) << "format " << format;
        EXPECT_FALSE(callMethod(image, sym::kDuplicate, {Datum(1)}).handled);
    }
}

TEST_F(ImageMethods, CopiesKeepAPaletteFoundByItsColours) {
    // Four colours are given although a 4-bit pixel could name sixteen.
    const uint32_t colours[] = {0xFF000000, 0xFF102030, 0xFFFFFFFF, 0xFF808080};
    DibSection section;
    section.width = 4;
    section.height = 2;
    section.bitsPerPixel = 4;
    // Four pixels of 4 bits need two bytes, but rows of a DIB are padded to a multiple of four.
    // Two such rows make the 8 bytes allocated below.
    section.strideBytes = 4;
    section.bits = PixelBuffer::allocate(8);
    section.colours = colours;
    const Datum image = makeImageValue(adoptDibSection(std::move(section)));
    // Pixel (1, 1) is where the crop starts, so its value 3 must turn up at (0, 0) of the part.
    setPixelRaw(pictureOf(image), 1, 1, 3);
    const Datum part = callMethod(image, sym::kCrop, {R(1, 1, 3, 2)}).value;
    // The crop has to take over the palette itself; looking one up by a built-in number would not
    // find these colours.
    EXPECT_EQ(&pictureOf(part).palette(), &pictureOf(image).palette());
    EXPECT_EQ(getPixelRaw(pictureOf(part), 0, 0), 3u);
}

// Rects leave out their right and bottom edges: a fill of 1 to 4 paints (3, 3) but not (4, 4). A
// pen of 4 in a 10 by 10 rect paints 0 to 3 and 6 to 9, leaving 4 and 5. Filling a line, an
// unknown shape or a pen of 0 is accepted and draws nothing, which differs from being refused.
TEST_F(ImageMethods, DrawAndFillReadTheRectThenAColourOrAPropertyList) {
    struct Case {
        const char* name;
        int32_t method;
        std::vector<Datum> args;
        bool handled;
        std::vector<std::pair<values::IntPoint, uint32_t>> pixels; // expected raw values
    };
    // 32-bit pictures: white is 0xFFFFFFFF, nothing drawn reads 0.
    const Case cases[] = {
        {"fill is white", sym::kFill, {R(1, 1, 4, 4)}, true, {{{1, 1}, 0xFFFFFFFF}, {{3, 3}, 0xFFFFFFFF}, {{4, 4}, 0}}},
        {"draw is a white diagonal",
         sym::kDraw,
         {R(0, 0, 10, 10)},
         true,
         {{{0, 0}, 0xFFFFFFFF}, {{5, 5}, 0xFFFFFFFF}, {{9, 9}, 0xFFFFFFFF}, {{5, 4}, 0}, {{4, 5}, 0}}},
        {"colour", sym::kDraw, {P(0, 0), P(10, 10), rgb(255, 0, 0)}, true, {{{3, 3}, 0xFFFF0000}}},
        {"number colour",
         sym::kFill,
         {Datum(0), Datum(0), Datum(2), Datum(2), Datum(0x123456)},
         true,
         {{{1, 1}, 0x123456}}},
        {"pen of 4",
         sym::kDraw,
         {R(0, 0, 10, 10), propList({{sym::kShapeType, S(sym::kRect)}, {sym::kLineSize, Datum(4)}})},
         true,
         {{{0, 0}, 0xFFFFFFFF}, {{3, 3}, 0xFFFFFFFF}, {{9, 9}, 0xFFFFFFFF}, {{4, 4}, 0}, {{5, 5}, 0}}},
        {"oval with outline",
         sym::kFill,
         {R(0, 0, 10, 10), propList({{sym::kColor, rgb(0, 0, 255)},
                                     {sym::kBgColor, rgb(0, 255, 0)},
                                     {sym::kShapeType, S(sym::kOval)},
                                     {sym::kLineSize, Datum(1)},
                                     {sym::kText, Datum(5)}})},
         true,
         {{{5, 5}, 0xFF0000FF}, {{0, 5}, 0xFF00FF00}, {{0, 0}, 0}}},
        {"draw without pen",
         sym::kDraw,
         {R(0, 0, 10, 10), propList({{sym::kLineSize, Datum(0)}})},
         true,
         {{{0, 0}, 0}, {{5, 5}, 0}}},
        {"fill a line",
         sym::kFill,
         {R(0, 0, 10, 10), propList({{sym::kShapeType, S(sym::kLine)}})},
         true,
         {{{0, 0}, 0}}},
        {"unknown shape",
         sym::kFill,
         {R(0, 0, 10, 10), propList({{sym::kShapeType, S(sym::kColor)}})},
         true,
         {{{0, 0}, 0}}},
        {"no rect", sym::kFill, {}, false, {}},
        {"rect and a string", sym::kFill, {R(0, 0, 4, 4), Datum("red")}, false, {{{0, 0}, 0}}},
        {"too many", sym::kDraw, {R(0, 0, 4, 4), rgb(1, 2, 3), rgb(1, 2, 3)}, false, {{{0, 0}, 0}}},
    };
    for (const Case& c : cases) {
        // Each case starts from a new image, so the zeros it expects cannot be hidden by earlier
        // drawing.
        const Datum image = newImageValue(12, 12, 32);
        const testing::CallResult r = callMethod(image, c.method, c.args);
        EXPECT_EQ(r.handled, c.handled) << c.name;
        // draw and fill give no answer even when they are handled.
        EXPECT_TRUE(r.untouched()) << c.name;
        for (const auto& [at, raw] : c.pixels)
            EXPECT_EQ(getPixelRaw(pictureOf(image), at.h, at.v), raw) << c.name << " at " << at.h << "," << at.v;
    }
}

// A colour is converted by the format of the image that receives it, and setPixel and fill must
// agree on the result.
TEST_F(ImageMethods, ColoursBecomePixelsOfTheImagesFormat) {
    struct Case {
        int32_t format;
        Datum colour;
        uint32_t raw;
    };
    // Script numbers count palette entries backwards: number 3 in a 4-bit image is raw 15 - 3 =
    // 12, and palette index 10 in an 8-bit one is 255 - 10 = 245. An rgb colour gets 0xFF as its
    // top byte in the 24 and 32-bit formats, while a plain number goes into a 32-bit pixel with
    // all its bits, alpha included.
    const Case cases[] = {
        {8, Datum(0), 255}, // script index 0 is the last raw entry
        {8, Datum(255), 0}, //
        {8, values::makePaletteIndex(10), 245},
        {8, rgb(255, 255, 255), 255},  // nearest grayscale entry
        {4, Datum(3), 12},             //
        {1, Datum(0), 1},              //
        {-16, rgb(255, 0, 0), 0xF800}, //
        {16, rgb(0, 255, 0), 0x03E0},  //
        {-16, values::makePaletteIndex(0), 0xFFFF},
        {24, rgb(1, 2, 3), 0xFF010203},
        {32, rgb(1, 2, 3), 0xFF010203},
        {32, Datum(0x12345678), 0x12345678},
    };
    for (const Case& c : cases) {
        const Datum image = newImageValue(3, 3, c.format);
        const testing::CallResult r = callMethod(image, sym::kSetPixel, {P(1, 2), c.colour});
        EXPECT_TRUE(r.handled);
        // setPixel answers 1 when the pixel was written.
        EXPECT_EQ(r.value.toInteger(), 1);
        EXPECT_EQ(getPixelRaw(pictureOf(image), 1, 2), c.raw) << c.format << " " << c.colour.toString().view();
        // fill is called with the same colour on another pixel, so a difference between the two
        // ways shows up within one case.
        callMethod(image, sym::kFill, {R(0, 0, 1, 1), c.colour});
        EXPECT_EQ(getPixelRaw(pictureOf(image), 0, 0), c.raw) << "fill " << c.format;
    }
}

// The raw pixel is set directly, so reading is tested without relying on setPixel's own
// conversion.
TEST_F(ImageMethods, GetPixelGivesAColourOrWithAnExtraArgumentTheNumber) {
    struct Case {
        int32_t format;
        uint32_t raw;
        Datum colour;
        int32_t number;
    };
    // For raw 12 in a 4-bit image the colour is index 255 - 12 = 243, but the number is 15 - 12 =
    // 3. In the 32-bit case the rgb colour drops the alpha byte and the number keeps it, so it
    // comes out negative when the top bit is set.
    const Case cases[] = {
        {8, 0, values::makePaletteIndex(255), 255},
        {8, 200, values::makePaletteIndex(55), 55},
        {1, 1, values::makePaletteIndex(0), 0},
        {4, 12, values::makePaletteIndex(243), 3}, // the palette has 256 entries; the number counts in 16
        {-16, 0xF800, rgb(255, 0, 0), 0xF800},
        {16, 0x001F, rgb(0, 0, 255), 0x001F},
        {24, 0x010203, rgb(1, 2, 3), static_cast<int32_t>(0xFF010203)},
        {32, 0x80102030, rgb(0x10, 0x20, 0x30), static_cast<int32_t>(0x80102030)},
    };
    for (const Case& c : cases) {
        const Datum image = newImageValue(4, 4, c.format);
        setPixelRaw(pictureOf(image), 2, 3, c.raw);
        EXPECT_TRUE(callMethod(image, sym::kGetPixel, {P(2, 3)}).value == c.colour) << c.format;
        EXPECT_TRUE(callMethod(image, sym::kGetPixel, {Datum(2), Datum(3)}).value == c.colour) << c.format;
        EXPECT_EQ(callMethod(image, sym::kGetPixel, {P(2, 3), S(sym::kInteger)}).value.toInteger(), c.number);
        // What the extra argument holds does not matter: a default Datum asks for the number just
        // as a symbol does.
        const Datum number = callMethod(image, sym::kGetPixel, {Datum(2), Datum(3), Datum()}).value;
        EXPECT_EQ(number.typeCode(), sym::kInteger);
        EXPECT_EQ(number.toInteger(), c.number) << c.format;
    }
}

TEST_F(ImageMethods, PixelsOutsideReadAsZeroAndAreNotWritten) {
    const Datum image = newImageValue(4, 3, 8);
    const Datum before = callMethod(image, sym::kDuplicate, {}).value;
    // Column 4 and row 3 are the first ones outside a 4 by 3 image, so an off-by-one in the bounds
    // check fails here.
    for (const Datum& at : {P(4, 0), P(0, 3), P(-1, 0), P(0, -1), P(INT32_MAX, INT32_MIN)}) {
        // Both forms must answer the integer 0. The short form, which otherwise gives a colour,
        // may not make one up for a missing pixel.
        for (const std::vector<Datum>& args : {std::vector<Datum>{at}, std::vector<Datum>{at, Datum(1)}}) {
            const testing::CallResult r = callMethod(image, sym::kGetPixel, args);
            EXPECT_TRUE(r.handled);
            EXPECT_EQ(r.value.typeCode(), sym::kInteger);
            EXPECT_EQ(r.value.toInteger(), 0);
        }
        const testing::CallResult w = callMethod(image, sym::kSetPixel, {at, Datum(7)});
        EXPECT_TRUE(w.handled);
        // The call counts as handled, and the 0 is how a script learns that nothing was written.
        EXPECT_EQ(w.value.toInteger(), 0);
    }
    EXPECT_TRUE(before == image);
}

TEST_F(ImageMethods, PixelMethodsRefuseOtherArgumentForms) {
    struct Case {
        int32_t method;
        std::vector<Datum> args;
    };
    // The rows cover too few and too many arguments, a string in place of a coordinate, a string
    // or symbol in place of a colour, and a rect in place of a point.
    const Case cases[] = {
        {sym::kGetPixel, {}},
        {sym::kGetPixel, {Datum(1)}},
        {sym::kGetPixel, {P(1, 1), Datum(1), Datum(2)}},
        {sym::kGetPixel, {Datum(1), Datum(2), Datum(3), Datum(4)}},
        {sym::kGetPixel, {Datum("1"), Datum(1)}},
        {sym::kSetPixel, {P(1, 1)}},
        {sym::kSetPixel, {Datum(1), Datum(1)}},
        {sym::kSetPixel, {P(1, 1), Datum("red")}},
        {sym::kSetPixel, {P(1, 1), rgb(1, 1, 1), Datum(1)}},
        {sym::kFloodFill, {P(1, 1)}},
        {sym::kFloodFill, {Datum(1), Datum(1), S(sym::kRed)}},
        {sym::kFloodFill, {R(0, 0, 1, 1), Datum(1)}},
    };
    // One image serves all rows, since no refused call may write to it; the loop at the end checks
    // that all pixels are still 0.
    const Datum image = newImageValue(4, 4, 32);
    for (const Case& c : cases) {
        const testing::CallResult r = callMethod(image, c.method, c.args);
        EXPECT_FALSE(r.handled) << c.method << " with " << c.args.size();
        EXPECT_TRUE(r.untouched());
    }
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(getPixelRaw(pictureOf(image), x, y), 0u);
}

TEST_F(ImageMethods, FloodFillAnswersWhetherItFilled) {
    const Datum image = newImageValue(6, 6, 8);
    // The line runs along row 3 from edge to edge and parts the image in two.
    callMethod(image, sym::kDraw, {R(0, 3, 6, 3), propList({{sym::kColor, Datum(0)}})}); // a white row across
    // Number 100 is raw 255 - 100 = 155. The fill must reach (5, 2), leave the white row alone and
    // not appear at (5, 4) beyond it.
    const testing::CallResult first = callMethod(image, sym::kFloodFill, {P(0, 0), Datum(100)});
    EXPECT_TRUE(first.handled);
    EXPECT_EQ(first.value.toInteger(), 1);
    EXPECT_EQ(getPixelRaw(pictureOf(image), 5, 2), 155u);
    EXPECT_EQ(getPixelRaw(pictureOf(image), 5, 3), 255u);
    EXPECT_EQ(getPixelRaw(pictureOf(image), 5, 4), 0u);
    // The seed already has the colour.
    EXPECT_EQ(callMethod(image, sym::kFloodFill, {Datum(1), Datum(1), Datum(100)}).value.toInteger(), 0);
    // A seed outside the image is answered like a fill that changed nothing, not refused.
    EXPECT_EQ(callMethod(image, sym::kFloodFill, {P(9, 9), Datum(3)}).value.toInteger(), 0);
}

TEST_F(ImageMethods, TrimWhiteSpaceCropsToWhatIsNotWhite) {
    const Datum image = newImageValue(10, 10, 8);
    callMethod(image, sym::kFill, {R(0, 0, 10, 10)});
    // With nothing but white there is no box to crop to, and the whole picture comes back instead
    // of an empty one.
    const Datum allWhite = callMethod(image, sym::kTrimWhiteSpace, {}).value;
    EXPECT_EQ(allWhite.getProp(sym::kWidth).toInteger(), 10);
    EXPECT_EQ(allWhite.getProp(sym::kHeight).toInteger(), 10);
    // A single black pixel gives a box of 1 by 1.
    callMethod(image, sym::kSetPixel, {P(5, 5), rgb(0, 0, 0)});
    const Datum one = callMethod(image, sym::kTrimWhiteSpace, {}).value;
    EXPECT_EQ(one.getProp(sym::kRect), R(0, 0, 1, 1));
    EXPECT_EQ(getPixelRaw(pictureOf(one), 0, 0), 0u);
    callMethod(image, sym::kSetPixel, {P(2, 7), rgb(0, 0, 0)});
    // The pixels (5, 5) and (2, 7) span columns 2 to 5 and rows 5 to 7, so the box is 4 wide and 3
    // high.
    EXPECT_EQ(callMethod(image, sym::kTrimWhiteSpace, {}).value.getProp(sym::kRect), R(0, 0, 4, 3));
    EXPECT_FALSE(callMethod(image, sym::kTrimWhiteSpace, {Datum(1)}).handled);

    // Alpha does not count: white with any alpha is white.
    const Datum alpha = newImageValue(4, 4, 32, 1);
    testing::fillRaw(pictureOf(alpha),
                     [](int32_t x, int32_t y) { return x == 1 && y == 2 ? 0xFF000000u : 0x00FFFFFFu; });
    EXPECT_EQ(callMethod(alpha, sym::kTrimWhiteSpace, {}).value.getProp(sym::kRect), R(0, 0, 1, 1));
}

TEST_F(ImageMethods, ExtractAlphaAndSetAlpha) {
    // A 565 image has no alpha, and extractAlpha answers the integer 0 instead of an image.
    const Datum flat = newImageValue(3, 3, -16);
    const testing::CallResult none = callMethod(flat, sym::kExtractAlpha, {});
    EXPECT_TRUE(none.handled);
    EXPECT_EQ(none.value.typeCode(), sym::kInteger);
    EXPECT_EQ(none.value.toInteger(), 0);

    const Datum image = newImageValue(3, 2, 32, 1);
    // Alpha is x * 100 + y, at most 201 in this 3 by 2 image, so each pixel has its own value and
    // a mix-up of x and y is noticed.
    testing::fillRaw(pictureOf(image), [](int32_t x, int32_t y) { return uint32_t(x * 100 + y) << 24 | 0x123456; });
    const Datum alpha = callMethod(image, sym::kExtractAlpha, {}).value;
    ASSERT_EQ(alpha.getProp(sym::kDepth).toInteger(), 8);
    EXPECT_EQ(&pictureOf(alpha).palette(), &paletteById(kPaletteGrayscale));
    // Levels are stored inverted in the 8-bit image, so alpha 201 at (2, 1) is kept as raw 54.
    EXPECT_EQ(getPixelRaw(pictureOf(alpha), 2, 1), 255u - 201u);
    // Scripts read the alpha value itself; opaque pixels look black.
    EXPECT_EQ(callMethod(alpha, sym::kGetPixel, {P(2, 1), Datum(1)}).value.toInteger(), 201);
    EXPECT_FALSE(callMethod(image, sym::kExtractAlpha, {Datum(0)}).handled);

    // setAlpha with an 8-bit image: alpha = 255 - its raw value.
    const Datum levels = newImageValue(2, 2, 8);
    setPixelRaw(pictureOf(levels), 1, 0, 55);
    EXPECT_TRUE(callMethod(image, sym::kSetAlpha, {levels}).handled);
    EXPECT_EQ(getPixelRaw(pictureOf(image), 1, 0), 0xC8123456u);
    EXPECT_EQ(getPixelRaw(pictureOf(image), 0, 0), 0xFF123456u);
    EXPECT_EQ(getPixelRaw(pictureOf(image), 2, 1), 0xFF123456u); // outside the levels: read as 0
    // setAlpha with a number: its low 8 bits.
    EXPECT_TRUE(callMethod(image, sym::kSetAlpha, {Datum(0x1234)}).handled);
    // Of 0x1234 only 0x34 is used as the alpha.
    EXPECT_EQ(getPixelRaw(pictureOf(image), 2, 1), 0x34123456u);
    // Other depths are not changed; other arguments are not taken.
    const Datum before = callMethod(flat, sym::kDuplicate, {}).value;
    // These calls are handled without effect: the first has a target without alpha, the second a
    // source that is not 8 bits deep.
    EXPECT_TRUE(callMethod(flat, sym::kSetAlpha, {Datum(7)}).handled);
    EXPECT_TRUE(callMethod(image, sym::kSetAlpha, {flat}).handled);
    EXPECT_TRUE(before == flat);
    EXPECT_EQ(getPixelRaw(pictureOf(image), 2, 1), 0x34123456u);
    for (const std::vector<Datum>& args : {std::vector<Datum>{}, std::vector<Datum>{Datum("7")},
                                           std::vector<Datum>{Datum(1), Datum(2)}, std::vector<Datum>{R(0, 0, 1, 1)}})
        EXPECT_FALSE(callMethod(image, sym::kSetAlpha, args).handled);
}

// copyPixels through the method against the copier called directly.
class CopyPixelsMethod : public testing::ImageValueTest {
  protected:
    // The target starts with random pixels so that inks and blends that read the destination give
    // results worth comparing. `expected` is cloned last, when the target is complete, because the
    // two must start out equal.
    void SetUp() override {
        ImageValueTest::SetUp();
        std::mt19937 random(5);
        source = newImageValue(8, 8, 32);
        testing::fillRandom(pictureOf(source), random);
        mask = newImageValue(8, 8, 8);
        testing::fillRandom(pictureOf(mask), random);
        target = newImageValue(12, 12, -16);
        testing::fillRandom(pictureOf(target), random);
        expected = testing::cloneImage(pictureOf(target));
    }
    // The image values are let go before the base class takes down its own state; as members they
    // would otherwise live until the fixture is destroyed.
    void TearDown() override {
        source = mask = target = Datum();
        ImageValueTest::TearDown();
    }
    // Runs the same copy twice, by the script method on `target` and by copyPixels on `expected`,
    // then compares all pixels. Both pictures carry over to the next call in the test, so args and
    // params must describe the same copy each time; after one mismatch the later comparisons may
    // fail as well.
    void expectSameAsCopier(const std::vector<Datum>& args, const CopyParams& params, const char* name) {
        const testing::CallResult r = callMethod(target, sym::kCopyPixels, args);
        EXPECT_TRUE(r.handled) << name;
        // copyPixels gives no answer to the script.
        EXPECT_TRUE(r.untouched()) << name;
        copyPixels(*expected, &pictureOf(source), params);
        EXPECT_EQ(testing::firstDifference(pictureOf(target), *expected), "") << name;
    }
    Datum source, mask, target;
    std::unique_ptr<Image> expected;
};

TEST_F(CopyPixelsMethod, PropertiesBecomeCopyParameters) {
    CopyParams p;
    p.srcRect = {0, 0, 8, 8};
    p.dstRect = {2, 2, 10, 10};
    expectSameAsCopier({source, R(2, 2, 10, 10), R(0, 0, 8, 8)}, p, "plain copy");

    // 50 percent of 255 is 127.5, which is cut to 127 and not rounded up.
    p.blend = 127;
    expectSameAsCopier({source, R(2, 2, 10, 10), R(0, 0, 8, 8), propList({{sym::kBlend, Datum(50)}})}, p,
                       "#blend 50 is level 127");
    // #blendLevel is passed on as it is, without the percent scaling, and the symbol #darkest
    // stands for ink 39.
    p.blend = 200;
    p.ink = 39;
    expectSameAsCopier({source, R(2, 2, 10, 10), R(0, 0, 8, 8),
                        propList({{sym::kBlendLevel, Datum(200)}, {sym::kInk, S(sym::kDarkest)}})},
                       p, "blendLevel and an ink symbol");
    // Starting from fresh parameters drops the blend and ink of the copy before.
    p = CopyParams{};
    p.srcRect = {1, 1, 7, 7};
    p.dstRect = {0, 0, 12, 12};
    p.ink = 36;
    p.foreColor = 0xFF0000;
    p.bgColor = 0x0000FF;
    p.maskOffset = {1, 2};
    // The parameters hold a plain pointer; `mask` in the fixture keeps the picture alive during
    // the copy.
    p.maskImage = &pictureOf(mask);
    // Colours are given once as rgb and once as a number, and both must arrive as 0xRRGGBB. The
    // #rect entry has no counterpart in p, so the pictures match only if it is ignored.
    expectSameAsCopier({source, R(0, 0, 12, 12), R(1, 1, 7, 7),
                        propList({{sym::kInk, Datum(36)},
                                  {sym::kColor, rgb(255, 0, 0)},
                                  {sym::kBgColor, Datum(0x0000FF)},
                                  {sym::kMaskOffset, P(1, 2)},
                                  {sym::kMaskImage, mask},
                                  {sym::kRect, Datum(3)}})},
                       p, "colours, mask and offset");
    // A symbol that names no ink leaves the ink as it was.
    p = CopyParams{};
    p.srcRect = {0, 0, 8, 8};
    p.dstRect = {4, 4, 8, 8};
    // The list names #add first, which is ink 34, and then #oval. The entries are taken in order,
    // and the second must not set the ink back to 0.
    p.ink = 34;
    expectSameAsCopier(
        {source, R(4, 4, 8, 8), R(0, 0, 8, 8), propList({{sym::kInk, S(sym::kAdd)}, {sym::kInk, S(sym::kOval)}})}, p,
        "unknown ink symbol");
}

TEST_F(CopyPixelsMethod, AQuadIsAListOfFourPoints) {
    CopyParams p;
    p.srcRect = {0, 0, 8, 8};
    // The corners run clockwise from the top and form a diamond. One of the points in the script
    // list is made of floats, as both kinds are accepted.
    p.quad = makeQuad({6, 0}, {11, 6}, {6, 11}, {0, 6});
    expectSameAsCopier(
        {source, testing::list({P(6, 0), P(11, 6), P(6, 11), values::makeFloatPoint(0.0, 6.0)}), R(0, 0, 8, 8)}, p,
        "quad");
}

TEST_F(CopyPixelsMethod, OtherArgumentsAreRefused) {
    // A quad needs exactly four corners.
    const Datum three = testing::list({P(0, 0), P(1, 0), P(1, 1)});
    // The count is right here, but the last element is a number, so each element's type has to be
    // checked.
    const Datum notPoints = testing::list({P(0, 0), P(1, 0), P(1, 1), Datum(4)});
    // Besides the bad quads, the rows leave out the source rect, pass a string as the source, give
    // a list as the source rect or as the properties, or add one argument too many.
    const std::vector<std::vector<Datum>> refused = {
        {source, R(0, 0, 8, 8)},
        {Datum("image"), R(0, 0, 8, 8), R(0, 0, 8, 8)},
        {source, three, R(0, 0, 8, 8)},
        {source, notPoints, R(0, 0, 8, 8)},
        {source, R(0, 0, 8, 8), testing::list({Datum(0), Datum(0), Datum(8), Datum(8)})},
        {source, R(0, 0, 8, 8), R(0, 0, 8, 8), testing::list({})},
        {source, R(0, 0, 8, 8), R(0, 0, 8, 8), propList({}), Datum(1)},
    };
    for (const auto& args : refused)
        EXPECT_FALSE(callMethod(target, sym::kCopyPixels, args).handled) << args.size();
    // A source value without an image draws nothing.
    EXPECT_TRUE(callMethod(target, sym::kCopyPixels, {makeImageValue(Datum()), R(0, 0, 8, 8), R(0, 0, 8, 8)}).handled);
    // The copier is not called in this test, so `expected` is still the picture from SetUp, and
    // this one comparison covers all the calls above.
    EXPECT_EQ(testing::firstDifference(pictureOf(target), *expected), "");
}

TEST_F(ImageMethods, CreateMatteAndCreateMask) {
    const Datum image = newImageValue(5, 5, 8);
    callMethod(image, sym::kFill, {R(0, 0, 5, 5)});
    // Number 255 is raw 0, black in this palette, so the middle pixel is the one that is not
    // white. In the matte it becomes 0 and the white around it 1.
    callMethod(image, sym::kSetPixel, {P(2, 2), Datum(255)});
    const Datum matte = callMethod(image, sym::kCreateMatte, {}).value;
    ASSERT_EQ(matte.getProp(sym::kDepth).toInteger(), 1);
    EXPECT_EQ(getPixelRaw(pictureOf(matte), 0, 0), 1u);
    EXPECT_EQ(getPixelRaw(pictureOf(matte), 2, 2), 0u);
    // One number may be passed to createMatte; a string or a second argument is refused.
    EXPECT_TRUE(callMethod(image, sym::kCreateMatte, {Datum(128)}).handled);
    EXPECT_FALSE(callMethod(image, sym::kCreateMatte, {Datum("1")}).handled);
    EXPECT_FALSE(callMethod(image, sym::kCreateMatte, {Datum(1), Datum(1)}).handled);

    for (int32_t format : {1, 8}) {
        const Datum picture = newImageValue(3, 3, format);
        // Number 0 is the last raw value, 1 or 255 by depth, so the picture is not blank and
        // equality means something.
        callMethod(picture, sym::kSetPixel, {P(1, 1), Datum(0)});
        const Datum copy = callMethod(picture, sym::kCreateMask, {}).value;
        EXPECT_TRUE(copy == picture);
        EXPECT_NE(copy.object(), picture.object());
    }
    // Other depths get no mask: the answer is an image value with nothing inside, and its
    // properties read as void.
    const Datum deep = callMethod(newImageValue(3, 3, 16), sym::kCreateMask, {}).value;
    EXPECT_EQ(deep.typeCode(), sym::kImage);
    EXPECT_EQ(imageOf(deep), nullptr);
    EXPECT_TRUE(deep.getProp(sym::kWidth).isVoid());
    EXPECT_FALSE(callMethod(image, sym::kCreateMask, {Datum(1)}).handled);
}

// The owner is told the changed rectangle after each method that changed
// pixels, and only then.
TEST_F(ImageMethods, TheOwnerIsToldExactlyWhenPixelsChange) {
    struct Case {
        const char* name;
        int32_t method;
        std::vector<Datum> args;
        std::vector<IntRect> told;
    };
    const Datum levels = newImageValue(4, 4, 8);
    const Datum source = newImageValue(4, 4, 32);
    // Told rects are clipped to the 16 by 16 image and leave out their right and bottom edges:
    // pixel (3, 4) is {3, 4, 4, 5}, and a copy to 10, 12, 20, 20 is told as 10, 12, 16, 16. An
    // empty list means the owner hears nothing, as for an outline that runs wholly outside or a
    // flood fill with the colour already there. unlock tells the whole image.
    const Case cases[] = {
        {"draw", sym::kDraw, {R(2, 3, 8, 9), propList({{sym::kShapeType, S(sym::kRect)}})}, {{2, 3, 8, 9}}},
        // Only the top and bottom edges of this outline cross the image.
        {"draw clipped",
         sym::kDraw,
         {R(-4, 2, 40, 10), propList({{sym::kShapeType, S(sym::kRect)}})},
         {{0, 2, 16, 10}}},
        {"draw around the image", sym::kDraw, {R(-4, -4, 40, 40), propList({{sym::kShapeType, S(sym::kRect)}})}, {}},
        {"draw without pen", sym::kDraw, {R(2, 3, 8, 9), propList({{sym::kLineSize, Datum(0)}})}, {}},
        {"fill", sym::kFill, {R(1, 1, 4, 4)}, {{1, 1, 4, 4}}},
        {"fill outside", sym::kFill, {R(100, 100, 200, 200)}, {}},
        {"fill a line", sym::kFill, {R(1, 1, 4, 4), propList({{sym::kShapeType, S(sym::kLine)}})}, {}},
        {"floodFill", sym::kFloodFill, {P(0, 0), Datum(0xFF)}, {{0, 0, 16, 16}}},
        {"floodFill with the same colour", sym::kFloodFill, {P(0, 0), Datum(0)}, {}},
        {"setPixel", sym::kSetPixel, {P(3, 4), Datum(1)}, {{3, 4, 4, 5}}},
        {"setPixel outside", sym::kSetPixel, {P(16, 4), Datum(1)}, {}},
        {"setAlpha", sym::kSetAlpha, {Datum(9)}, {{0, 0, 16, 16}}},
        {"setAlpha from an image", sym::kSetAlpha, {levels}, {{0, 0, 16, 16}}},
        {"setAlpha from a deep image", sym::kSetAlpha, {source}, {}},
        {"copyPixels", sym::kCopyPixels, {source, R(10, 12, 20, 20), R(0, 0, 4, 4)}, {{10, 12, 16, 16}}},
        {"copyPixels into a quad",
         sym::kCopyPixels,
         {source, testing::list({P(1, 1), P(5, 1), P(5, 6), P(1, 6)}), R(0, 0, 4, 4)},
         {{1, 1, 5, 6}}},
        {"copyPixels at blend 0",
         sym::kCopyPixels,
         {source, R(0, 0, 4, 4), R(0, 0, 4, 4), propList({{sym::kBlendLevel, Datum(0)}})},
         {}},
        {"unlock", sym::kUnlock, {Datum(0)}, {{0, 0, 16, 16}}},
        {"crop", sym::kCrop, {R(0, 0, 4, 4)}, {}},
        {"duplicate", sym::kDuplicate, {}, {}},
        {"getPixel", sym::kGetPixel, {P(0, 0)}, {}},
        {"trimWhiteSpace", sym::kTrimWhiteSpace, {}, {}},
        {"extractAlpha", sym::kExtractAlpha, {}, {}},
        {"createMatte", sym::kCreateMatte, {}, {}},
        {"lock", sym::kLock, {}, {}},
    };
    // Each case gets its own owner, image and log. The log is made before the call so that it can
    // catch what the call reports.
    for (const Case& c : cases) {
        const Datum owner = testing::fakeOwner(sym::kMovie);
        const Datum picture = makeImageObject(createImage(16, 16, 32, 0, 0), owner);
        const Datum image = makeImageValue(picture);
        testing::ChangeLog log;
        EXPECT_TRUE(callMethod(image, c.method, c.args).handled) << c.name;
        // The whole list is compared, so a change reported twice fails just as a missing one does.
        EXPECT_EQ(log.rects, c.told) << c.name;
        for (int32_t type : log.ownerTypes)
            EXPECT_EQ(type, sym::kMovie);
    }
}

// The same fill is made before and after an owner is set, so the silence at first comes from the
// missing owner and not from the fill.
TEST_F(ImageMethods, ImagesWithoutAnOwnerTellNoOne) {
    const Datum image = newImageValue(4, 4, 32);
    testing::ChangeLog log;
    callMethod(image, sym::kFill, {R(0, 0, 4, 4)});
    EXPECT_TRUE(log.rects.empty());
    // Setting `movie` gives the image an owner.
    const Datum owner = testing::fakeOwner(sym::kMovie);
    EXPECT_TRUE(image.setProp(sym::kMovie, owner));
    callMethod(image, sym::kFill, {R(0, 0, 2, 2)});
    // The log still holds one entry: setting the owner does not report the earlier fill
    // afterwards.
    EXPECT_EQ(log.rects, (std::vector<IntRect>{{0, 0, 2, 2}}));
}

TEST_F(ImageMethods, LockedMemberPicturesAreMarkedModifiedOnlyAtUnlock) {
    const Datum member = testing::fakeOwner(sym::kMember);
    // `counts` refers into the object held by `member`, which must stay alive as long as the
    // counts are read. The cast holds because fakeOwner made that object.
    auto& counts = *static_cast<testing::FakeOwner*>(member.object());
    const Datum image = makeImageValue(makeImageObject(createImage(8, 8, 8, 0, 0), member));
    // No ChangeLog is set up here, so the changes go to the listener that is there by default.
    callMethod(image, sym::kSetPixel, {P(1, 1), Datum(3)});
    EXPECT_EQ(counts.modifiedCount, 1); // the default listener marks members modified
    EXPECT_TRUE(callMethod(image, sym::kLock, {}).handled);
    EXPECT_TRUE(pictureOf(image).locked());
    callMethod(image, sym::kSetPixel, {P(1, 1), Datum(4)});
    callMethod(image, sym::kFill, {R(0, 0, 8, 8)});
    // Two changes were made under the lock, and the count has not moved.
    EXPECT_EQ(counts.modifiedCount, 1);
    EXPECT_TRUE(callMethod(image, sym::kUnlock, {Datum()}).handled);
    EXPECT_FALSE(pictureOf(image).locked());
    // The two changes are reported as one, at the unlock.
    EXPECT_EQ(counts.modifiedCount, 2);

    // Argument counts: lock takes none; unlock one (not used) or none.
    EXPECT_FALSE(callMethod(image, sym::kLock, {Datum(1)}).handled);
    // A refused call must not lock the image on the side; likewise, the refused unlock below must
    // leave the lock in place.
    EXPECT_FALSE(pictureOf(image).locked());
    callMethod(image, sym::kLock, {});
    EXPECT_FALSE(callMethod(image, sym::kUnlock, {Datum(1), Datum(2)}).handled);
    EXPECT_TRUE(pictureOf(image).locked());
    EXPECT_TRUE(callMethod(image, sym::kUnlock, {}).handled);
    // Nothing was drawn under this second lock, yet the count goes up: unlock marks the member
    // without asking whether pixels changed.
    EXPECT_EQ(counts.modifiedCount, 3);
}

} // namespace
} // namespace kestrel::graphics
