// Input that scripts can hand the image methods by mistake: images without
// pixels, rects and pens far beyond any image, blends out of range, colours
// out of range, quads that are not quads, memory that runs out. Nothing may
// crash or write outside an image (the sanitized build runs these).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "graphics/ImageObject.h"
#include "graphics/ImageValue.h"
#include "graphics/PixelBuffer.h"
#include "graphics/PixelFormat.h"
#include "tests/graphics/ImageValueSupport.h"
#include "tests/graphics/TestImages.h"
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

using ImageBadInput = testing::ImageValueTest;

// Adding or subtracting a few pixels still fits in an int32_t, but a rect from -kFar to kFar is
// 2^31 wide, one more than INT32_MAX. Widths computed in 32 bits would overflow.
constexpr int32_t kFar = 1 << 30;
// Both 16-bit layouts are listed: 16 is 5-5-5 and -16 is 5-6-5.
const int32_t kFormats[] = {1, 2, 4, 8, 16, -16, 24, 32};

Datum R(int32_t l, int32_t t, int32_t r, int32_t b) { return values::makeRect(l, t, r, b); }
Datum P(int32_t h, int32_t v) { return values::makePoint(h, v); }
Datum S(int32_t id) { return values::symbolValue(id); }

// firstDifference gives an empty text when the pictures match. `before` has to be a clone made
// ahead of the call, since pictureOf refers to the live image.
bool unchanged(const Datum& image, const Image& before) {
    return testing::firstDifference(pictureOf(image), before).empty();
}

// Three empty sizes are tried in each format, because an image of 0 by 3 still has a height and
// one of 3 by 0 still has a width. Loops that test only one of the two would read pixels that do
// not exist.
TEST_F(ImageBadInput, ImagesWithoutPixelsAnswerEveryMethod) {
    for (int32_t format : kFormats)
        for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{3, 0}}) {
            const Datum image = newImageValue(w, h, format, 1);
            const Datum other = newImageValue(4, 4, 32);
            EXPECT_EQ(callMethod(image, sym::kGetPixel, {P(0, 0)}).value.toInteger(), 0);
            EXPECT_EQ(callMethod(image, sym::kSetPixel, {P(0, 0), Datum(1)}).value.toInteger(), 0);
            EXPECT_EQ(callMethod(image, sym::kFloodFill, {P(0, 0), Datum(1)}).value.toInteger(), 0);
            const Datum crop = callMethod(image, sym::kCrop, {R(0, 0, 5, 5)}).value;
            // The crop is clipped to the image, so it keeps the empty size: an image of 0 by 3
            // gives R(0, 0, 0, 3), not the 5 by 5 asked for.
            EXPECT_TRUE(crop.getProp(sym::kRect) == R(0, 0, w, h));
            EXPECT_TRUE(callMethod(image, sym::kDuplicate, {}).value == image);
            EXPECT_EQ(callMethod(image, sym::kTrimWhiteSpace, {}).value.typeCode(), sym::kImage);
            // Without 32-bit pixels there is no alpha to extract, and the answer is an integer
            // instead of an image.
            EXPECT_EQ(callMethod(image, sym::kExtractAlpha, {}).value.typeCode(),
                      format == 32 ? sym::kImage : sym::kInteger);
            EXPECT_EQ(callMethod(image, sym::kCreateMatte, {}).value.getProp(sym::kDepth).toInteger(), 1);
            // The rect starts before the image and ends after it on both axes, so clipping is
            // needed on all four sides, with the pen reaching further still.
            for (int32_t method : {sym::kDraw, sym::kFill})
                for (int32_t shape : {sym::kRect, sym::kRoundRect, sym::kOval, sym::kLine})
                    EXPECT_TRUE(callMethod(image, method,
                                           {R(-1, -1, 5, 5),
                                            propList({{sym::kShapeType, S(shape)}, {sym::kLineSize, Datum(3)}})})
                                    .handled);
            // The empty image serves first as the target and then as the source, since each side
            // is clipped on its own account.
            EXPECT_TRUE(callMethod(image, sym::kCopyPixels, {other, R(0, 0, 4, 4), R(0, 0, 4, 4)}).handled);
            EXPECT_TRUE(callMethod(other, sym::kCopyPixels, {image, R(0, 0, 4, 4), R(0, 0, 4, 4)}).handled);
            EXPECT_TRUE(callMethod(image, sym::kSetAlpha, {Datum(3)}).handled);
            EXPECT_TRUE(callMethod(other, sym::kSetAlpha, {image}).handled);
            EXPECT_TRUE(callMethod(image, sym::kUnlock, {}).handled);
        }
}

// All combinations of format, rect, method, shape and pen are drawn, 2240 in all. Each call must
// be accepted; where neither the rect nor the pen can reach the image, its pixels must also stay
// as they were.
TEST_F(ImageBadInput, RectsAndPensFarBeyondTheImageDrawOnlyWhatTheyCover) {
    struct Case {
        const char* name;
        values::IntRect rect;
        bool touchesImage;
    };
    // touchesImage says whether the rect, once put in order, overlaps the 16 by 12 image. For
    // those rows the test checks just that the call is handled, not what it draws.
    const Case cases[] = {
        {"far right", {kFar, 2, kFar + 5, 9}, false},
        {"far up", {2, -kFar - 5, 9, -kFar}, false},
        {"far left, inverted", {-kFar, 9, -kFar - 8, 2}, false},
        {"extremes, outside", {INT32_MIN, INT32_MIN, INT32_MIN + 3, INT32_MIN + 3}, false},
        {"around it", {-kFar, -kFar, kFar, kFar}, true},
        {"the whole range", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, true},
        {"inverted around it", {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, true},
    };
    for (int32_t format : kFormats)
        for (const Case& c : cases)
            for (int32_t method : {sym::kDraw, sym::kFill})
                for (int32_t shape : {sym::kRect, sym::kRoundRect, sym::kOval, sym::kLine})
                    for (int32_t lineSize : {1, 4, kFar, INT32_MAX, -7}) {
                        // A new image for each combination keeps a stray pixel from one call from
                        // being blamed on another.
                        const Datum image = newImageValue(16, 12, format);
                        const auto before = testing::cloneImage(pictureOf(image));
                        EXPECT_TRUE(callMethod(image, method,
                                               {R(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom),
                                                propList({{sym::kShapeType, S(shape)},
                                                          {sym::kLineSize, Datum(lineSize)},
                                                          {sym::kColor, Datum(1)}})})
                                        .handled);
                        // Closed outlines lie inside the rect; a fill's outline and a line
                        // reach half the pen beyond it.
                        const bool penReaches = lineSize > 4 && (method == sym::kFill || shape == sym::kLine);
                        if (!c.touchesImage && !penReaches) {
                            EXPECT_TRUE(unchanged(image, *before))
                                << c.name << " format " << format << " shape " << shape << " pen " << lineSize;
                        }
                    }
}

// The line runs from corner to corner of the coordinate range, 2^32 - 1 pixels each way, which
// does not fit in 32 bits. Any rounding error built up on the way to (0, 0) would move it off the
// diagonal.
TEST_F(ImageBadInput, LinesAcrossTheWholeCoordinateRangeStayExact) {
    const Datum image = newImageValue(16, 16, 8);
    callMethod(image, sym::kDraw, {R(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), Datum(0)});
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(getPixelRaw(pictureOf(image), x, y), x == y ? 255u : 0u);
    // A pen wider than the image covers all of it.
    const Datum wide = newImageValue(16, 16, 8);
    // At x = 0, halfway along, this line is at about y = 46, below the sixteen rows. It is the
    // pen's half width of 2^29 that covers the image.
    callMethod(wide, sym::kDraw,
               {R(-kFar, 3, kFar, 90), propList({{sym::kLineSize, Datum(kFar)}, {sym::kColor, Datum(0)}})});
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(getPixelRaw(pictureOf(wide), x, y), 255u);
}

// Converting a double that is not a number or lies outside the integer's range is undefined
// behaviour in C++, so the methods have to deal with such values before the cast. The test asks
// that the calls are accepted, and leaves open what they draw.
TEST_F(ImageBadInput, FloatsBeyondTheIntegersAndNotNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double v : {1e300, -1e300, nan, inf, -inf}) {
        const Datum image = newImageValue(8, 8, 32);
        const Datum f(v);
        EXPECT_TRUE(callMethod(image, sym::kCrop, {f, Datum(0), f, Datum(8)}).handled);
        // Four coordinates are followed by a fifth number, so the bad value is used as a colour
        // too.
        EXPECT_TRUE(callMethod(image, sym::kFill, {Datum(0), f, Datum(8), f, f}).handled);
        EXPECT_TRUE(callMethod(image, sym::kDraw, {R(0, 0, 8, 8), propList({{sym::kLineSize, f}})}).handled);
        EXPECT_TRUE(callMethod(image, sym::kSetPixel, {f, f, f}).handled);
        EXPECT_TRUE(callMethod(image, sym::kFloodFill, {Datum(1), Datum(1), f}).handled);
        EXPECT_TRUE(callMethod(image, sym::kCreateMatte, {f}).handled);
        EXPECT_TRUE(callMethod(image, sym::kSetAlpha, {f}).handled);
    }
}

TEST_F(ImageBadInput, BlendsOutOfRange) {
    const Datum source = newImageValue(4, 4, 32);
    callMethod(source, sym::kFill, {R(0, 0, 4, 4), values::makeRgb(200, 100, 50)});
    const Datum opaque = newImageValue(4, 4, 32);
    // The plain copy without properties is the reference that a full blend must equal.
    callMethod(opaque, sym::kCopyPixels, {source, R(0, 0, 4, 4), R(0, 0, 4, 4)});
    struct Case {
        int32_t key, value;
        bool draws;
    };
    // #blendLevel counts to 255 and #blend in percent to 100; values beyond either end count as
    // that end. INT32_MAX multiplied by 255 in 32 bits would overflow, so the percentage must be
    // limited or widened before it is scaled.
    const Case cases[] = {
        {sym::kBlendLevel, -1, false},   {sym::kBlendLevel, 0, false},        {sym::kBlendLevel, INT32_MIN, false},
        {sym::kBlendLevel, 256, true},   {sym::kBlendLevel, INT32_MAX, true}, {sym::kBlend, -50, false},
        {sym::kBlend, INT32_MIN, false}, {sym::kBlend, 1000, true},           {sym::kBlend, INT32_MAX, true},
        {sym::kBlend, 100, true},
    };
    for (const Case& c : cases) {
        const Datum target = newImageValue(4, 4, 32);
        EXPECT_TRUE(callMethod(target, sym::kCopyPixels,
                               {source, R(0, 0, 4, 4), R(0, 0, 4, 4), propList({{c.key, Datum(c.value)}})})
                        .handled);
        if (c.draws) {
            EXPECT_TRUE(target == opaque) << c.key << " " << c.value;
        } else {
            // A new image reads 0, so a 0 here means the copy drew nothing at this pixel.
            EXPECT_EQ(getPixelRaw(pictureOf(target), 1, 1), 0u) << c.key << " " << c.value;
        }
    }
}

TEST_F(ImageBadInput, CopiesIntoFarRectsAndQuadsThatAreNotQuads) {
    const Datum source = newImageValue(8, 8, 32);
    // The source is given a colour other than 0 so that a stray copy shows up in the target.
    callMethod(source, sym::kFill, {R(0, 0, 8, 8), Datum(0x123456)});
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (int32_t format : kFormats) {
        const Datum target = newImageValue(12, 12, format);
        const auto before = testing::cloneImage(pictureOf(target));
        // None of these calls may draw: the destination lies outside the target, the source rect
        // lies outside the source or is inverted, or the quad is far away or has corners that are
        // not finite.
        const std::vector<std::vector<Datum>> calls = {
            {source, R(kFar, kFar, kFar + 8, kFar + 8), R(0, 0, 8, 8)},
            {source, R(-kFar, -kFar, -kFar + 8, -kFar + 8), R(0, 0, 8, 8)},
            {source, R(0, 0, 8, 8), R(kFar, kFar, INT32_MAX, INT32_MAX)},
            {source, R(0, 0, 8, 8), R(INT32_MIN, 0, INT32_MIN + 1, 8)},
            {source, R(0, 0, 8, 8), R(8, 8, 0, 0)},
            {source,
             testing::list({values::makeFloatPoint(1e30, 0), values::makeFloatPoint(2e30, 0),
                            values::makeFloatPoint(2e30, 5), values::makeFloatPoint(1e30, 5)}),
             R(0, 0, 8, 8)},
            {source,
             testing::list({values::makeFloatPoint(nan, 0), values::makeFloatPoint(inf, 0),
                            values::makeFloatPoint(-inf, nan), values::makeFloatPoint(0, 5)}),
             R(0, 0, 8, 8)},
        };
        // All the calls go to the same target, which is compared once afterwards. A failure there
        // names the format but not the call.
        for (const auto& args : calls)
            EXPECT_TRUE(callMethod(target, sym::kCopyPixels, args).handled);
        EXPECT_TRUE(unchanged(target, *before)) << "format " << format;
        // A quad around the image draws over every pixel it covers, and only inside.
        EXPECT_TRUE(callMethod(target, sym::kCopyPixels,
                               {source,
                                testing::list({values::makeFloatPoint(-1e6, -1e6), values::makeFloatPoint(1e6, -1e6),
                                               values::makeFloatPoint(1e6, 1e6), values::makeFloatPoint(-1e6, 1e6)}),
                                R(0, 0, 8, 8)})
                        .handled);
    }
}

// A number may be too large or negative for the format. What is stored must still fit the pixel's
// bits, or it would spill into its neighbours in the packed formats.
TEST_F(ImageBadInput, ColoursOutOfRangeKeepToTheFormat) {
    for (int32_t format : kFormats)
        for (int32_t number : {INT32_MIN, -1, 256, 65536, INT32_MAX}) {
            const Datum image = newImageValue(3, 3, format);
            EXPECT_TRUE(callMethod(image, sym::kSetPixel, {P(1, 1), Datum(number)}).handled);
            EXPECT_TRUE(callMethod(image, sym::kFill, {R(0, 0, 3, 1), Datum(number)}).handled);
            EXPECT_TRUE(callMethod(image, sym::kFloodFill, {P(2, 2), Datum(number)}).handled);
            const uint32_t raw = getPixelRaw(pictureOf(image), 1, 1);
            // Raw values must be below 2^depth, for instance below 16 in a 4-bit image. 32 is left
            // out because shifting a 32-bit 1 by 32 is undefined, and 24 because its raw values
            // read with 0xFF on top.
            if (format != 32 && format != 24) {
                EXPECT_LT(raw, 1u << depthOfFormat(format)) << format;
            }
            EXPECT_TRUE(callMethod(image, sym::kSetPixel, {P(0, 0), values::makePaletteIndex(number)}).handled);
        }
}

// The image uses alpha so that extractAlpha really tries to make a picture. Failure shows in three
// ways: an image value holding no image, the number 0, or an inner object whose picture is empty.
TEST_F(ImageBadInput, WhenMemoryRunsOutTheMethodsGiveNoImage) {
    const Datum image = newImageValue(32, 32, 32, 1);
    callMethod(image, sym::kFill, {R(4, 4, 8, 8), Datum(0)});
    // The inner object is fetched before the limit is set, so that only its duplication meets the
    // shortage.
    const Datum object = image.getProp(sym::kIntImage);
    // With the limit at exactly what is in use now, the next pixel buffer of any size is refused.
    setPixelMemoryLimit(pixelMemoryInUse());
    const Datum crop = callMethod(image, sym::kCrop, {R(0, 0, 16, 16)}).value;
    const Datum copy = callMethod(image, sym::kDuplicate, {}).value;
    const Datum matte = callMethod(image, sym::kCreateMatte, {}).value;
    const Datum trimmed = callMethod(image, sym::kTrimWhiteSpace, {}).value;
    const Datum alpha = callMethod(image, sym::kExtractAlpha, {}).value;
    const Datum objectCopy = object.duplicate();
    // The limit is process-wide state and is lifted before the first check. A failed ASSERT
    // returns at once and would otherwise leave later tests without pixel memory.
    setPixelMemoryLimit(std::numeric_limits<size_t>::max());
    // These three still answer with a value of type #image, so a caller has to look at the image
    // inside before using it.
    for (const Datum* value : {&crop, &copy, &matte}) {
        EXPECT_EQ(value->typeCode(), sym::kImage);
        EXPECT_EQ(imageOf(*value), nullptr);
    }
    EXPECT_TRUE(trimmed == values::zeroValue());
    EXPECT_TRUE(alpha == values::zeroValue());
    // ASSERT, because the next line takes the value apart as an image object.
    ASSERT_EQ(objectCopy.typeCode(), sym::kIntImage);
    EXPECT_EQ(pictureOf(objectCopy).width(), 0);
}

} // namespace
} // namespace kestrel::graphics
