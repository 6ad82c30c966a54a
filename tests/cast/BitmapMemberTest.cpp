// Bitmap members: loading with alpha blocks and 16-bit conversion, their
// properties, unloading, and the purge of least recently used members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "CastTestSupport.h"
#include "cast/BitmapMember.h"
#include "graphics/ImageObject.h"
#include "graphics/ImageOperations.h"
#include "graphics/ImageValue.h"
#include "graphics/PixelBuffer.h"
#include "graphics/PixelCopier.h"
#include "graphics/PixelFormat.h"
#include "platform/FaultInjection.h"
#include "values/PointObject.h"
#include "values/RectObject.h"

namespace kestrel::cast {
namespace {

using namespace testing;
using graphics::colourAt;
using graphics::Image;
using values::Datum;
namespace sym = values::sym;

uint32_t orange(int32_t, int32_t) { return 0xF08020; }
// Red grows with x and green with y, in steps of 8, so a shifted or flipped picture shows up. Each
// channel stays within its byte as long as the coordinates are below 32.
uint32_t gradient(int32_t x, int32_t y) { return static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 8); }

// A 1-bit mask whose left half is hidden (bit 1).
Bytes leftHalfHidden(int32_t width, int32_t height) {
    // BMP rows are padded to whole groups of four bytes: 16 pixels at 1 bit need 2 bytes but take
    // 4.
    const int32_t stride = bmpStride(width, 1);
    Bytes rows(static_cast<size_t>(stride * height));
    // The highest bit is the leftmost pixel. For a width of 16, x from 0 to 7 sets the first byte
    // of each row to 0xFF and the second stays 0. The rows are all alike, so their order in the
    // file does not matter.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width / 2; ++x)
            rows[static_cast<size_t>(y * stride + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return makeBmp({width, height, 1, 0, 40, 0, {0x000000, 0xFFFFFF}, {}, rows});
}

// An 8-bit grey mask whose raw value at (x, y) is 16 * x (rows bottom-up).
Bytes greyRamp(int32_t width, int32_t height) {
    std::vector<uint32_t> greys;
    // Entry i of the palette is the grey with i in all three channels, so the index stored for a
    // pixel is also its level.
    for (uint32_t i = 0; i < 256; ++i)
        greys.push_back(i * 0x010101u);
    const int32_t stride = bmpStride(width, 8);
    Bytes rows(static_cast<size_t>(stride * height));
    // The product fits a byte up to x = 15, where it is 240; a wider ramp would start again from 0
    // at x = 16.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            rows[static_cast<size_t>(y * stride + x)] = static_cast<uint8_t>(16 * x);
    return makeBmp({width, height, 8, 0, 40, 0, greys, {}, rows});
}

Bytes bmp32(int32_t width, int32_t height, uint32_t colour) {
    Bytes rows;
    // The lowest byte is written first, so 0x00336699 becomes 99 66 33 00. Rows of 32-bit pixels
    // fill whole groups of four bytes and need no padding.
    for (int32_t i = 0; i < width * height; ++i)
        for (int b = 0; b < 4; ++b)
            rows.push_back(static_cast<uint8_t>(colour >> (8 * b)));
    return makeBmp({width, height, 32, 0, 40, 0, {}, {}, rows});
}

Bytes bmp565(int32_t width, int32_t height) {
    const int32_t stride = bmpStride(width, 16);
    Bytes rows(static_cast<size_t>(stride * height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Red holds x modulo 32, green holds y modulo 64 and blue is 0. At x = 33, y = 2 the
            // value is 1 << 11 | 2 << 5 = 0x0840, stored as the bytes 40 08.
            const auto v = static_cast<uint16_t>(((x & 31) << 11) | ((y & 63) << 5));
            rows[static_cast<size_t>(y * stride + 2 * x)] = static_cast<uint8_t>(v);
            rows[static_cast<size_t>(y * stride + 2 * x + 1)] = static_cast<uint8_t>(v >> 8);
        }
    // The three masks tell a reader that green has six bits; without them a 16-bit BMP is taken as
    // 5-5-5.
    return makeBmp({width, height, 16, 3, 40, 0, {}, {0xF800, 0x07E0, 0x001F}, rows});
}

// The tests fill this by position, so the order of the fields is part of every call to makeBitmap.
struct BitmapDef {
    int32_t width = 16, height = 16, depth = 16;
    bool useAlpha = false;
    Extent picture{};
    Extent alpha{};
    bool decoder = false;
    const char* fileName = "";
};

// The registration point is fixed at (3, 4), which the property tests below rely on, and the Datum
// takes over the new object's first reference.
Datum makeBitmap(int32_t number, const BitmapDef& d) {
    return Datum(new BitmapMember(number, 1, d.width, d.height, d.depth, 3, 4, d.useAlpha, 1, "", d.fileName,
                                  d.picture.offset, d.picture.packedSize, d.picture.unpackedSize, d.alpha.packedSize,
                                  d.alpha.unpackedSize, d.decoder),
                 values::adoptRef);
}

// The cast is unchecked, so the Datum has to hold a BitmapMember, as the ones from makeBitmap do.
BitmapMember& bitmapOf(const Datum& d) { return *static_cast<BitmapMember*>(d.object()); }

class BitmapMemberTest : public ::testing::Test {
  protected:
    // Each mask is added straight after the picture it belongs to, because a member is given no
    // offset for its alpha block. Packed and plain blocks are mixed so that both ways of storing
    // are read. The container is built only after the last block has been added.
    void SetUp() override {
        jpeg_ = builder_.add(makeJpeg(16, 16, orange), false);
        jpegMask1_ = builder_.add(leftHalfHidden(16, 16), true);
        jpeg2_ = builder_.add(makeJpeg(16, 16, gradient), false);
        jpegMask8_ = builder_.add(greyRamp(16, 16), false);
        jpeg3_ = builder_.add(makeJpeg(16, 16, orange), false);
        jpeg3Mask1_ = builder_.add(leftHalfHidden(16, 16), false);
        picture32_ = builder_.add(bmp32(16, 16, 0x00336699), true);
        mask8_ = builder_.add(greyRamp(16, 16), true);
        picture565_ = builder_.add(bmp565(40, 30), true);
        plainJpeg_ = builder_.add(makeJpeg(8, 8, orange), false);
        host_.openBytes(builder_.build());
    }

    ContainerBuilder builder_;
    Extent jpeg_, jpegMask1_, jpeg2_, jpegMask8_, jpeg3_, jpeg3Mask1_, picture32_, mask8_, picture565_, plainJpeg_;
    FakeHost host_;
};

// Compares red, green and blue one at a time and ignores the top byte, so a colour with alpha can
// be compared with a plain one. JPEG compression and the 16-bit layouts both shift values
// slightly, which rules out an exact match.
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST_F(BitmapMemberTest, JpegWithAOneBitMaskShowsWhereTheMaskHides) {
    for (bool use565 : {true, false}) {
        SCOPED_TRACE(use565);
        host_.use565Flag = use565;
        // The member is 16 bits deep with no alpha in use, so the mask cannot become transparency;
        // its hidden pixels turn white in the picture instead.
        const Datum member = makeBitmap(1, {16, 16, 16, false, jpeg_, jpegMask1_, true});
        ASSERT_TRUE(bitmapOf(member).load());
        const Image* image = bitmapOf(member).image();
        EXPECT_EQ(image->format(), use565 ? graphics::kFormat565 : graphics::kFormat555);
        EXPECT_EQ(bitmapOf(member).depth(), 16);
        for (int32_t y : {0, 7, 15}) {
            // Column 2 lies in the hidden left half and is exactly white, while column 12 keeps
            // the JPEG's orange within the tolerance.
            EXPECT_EQ(colourAt(*image, 2, y), 0xFFFFFFFFu);
            EXPECT_TRUE(near(colourAt(*image, 12, y), 0xF08020, 12)) << std::hex << colourAt(*image, 12, y);
        }
    }
}

TEST_F(BitmapMemberTest, Depth16FromA24BitJpegEndsInTheMovieLayout) {
    for (bool use565 : {true, false}) {
        host_.use565Flag = use565;
        // The file decodes to 24 bits, so the requested depth of 16 forces a conversion, and the
        // host's flag picks between 5-6-5 and 5-5-5.
        const Datum member = makeBitmap(1, {8, 8, 16, false, plainJpeg_, {}, true});
        ASSERT_TRUE(bitmapOf(member).load());
        EXPECT_EQ(bitmapOf(member).image()->format(), use565 ? graphics::kFormat565 : graphics::kFormat555);
        EXPECT_TRUE(near(colourAt(*bitmapOf(member).image(), 4, 4), 0xF08020, 12));
    }
    // Another depth keeps the decoder's 24 bits.
    const Datum deep = makeBitmap(2, {8, 8, 24, false, plainJpeg_, {}, true});
    ASSERT_TRUE(bitmapOf(deep).load());
    EXPECT_EQ(bitmapOf(deep).depth(), 24);
}

TEST_F(BitmapMemberTest, ThirtyTwoBitsWithAnAlphaBlock) {
    // A 32-bit picture takes the mask's levels as 255 - value.
    const Datum member = makeBitmap(1, {16, 16, 32, true, picture32_, mask8_});
    ASSERT_TRUE(bitmapOf(member).load());
    const Image* image = bitmapOf(member).image();
    EXPECT_EQ(image->depth(), 32);
    EXPECT_TRUE(image->useAlpha());
    // The block's own top byte is 0, so the alpha seen here can only come from the mask. At x = 5
    // the mask holds 80, which gives 255 - 80 = 175 and the pixel 0xAF336699.
    for (int32_t x : {0, 5, 15})
        EXPECT_EQ(colourAt(*image, x, 9), (static_cast<uint32_t>(255 - 16 * x) << 24) | 0x336699u);

    // A JPEG gets its colours and the 8-bit mask's levels through ink 52.
    const Datum jpeg = makeBitmap(2, {16, 16, 32, true, jpeg2_, jpegMask8_, true});
    ASSERT_TRUE(bitmapOf(jpeg).load());
    const Image* combined = bitmapOf(jpeg).image();
    EXPECT_EQ(combined->depth(), 32);
    EXPECT_TRUE(combined->useAlpha());
    for (int32_t x : {1, 8, 14}) {
        // Alpha is compared exactly because the mask is stored without loss: at x = 8 it is 255 -
        // 128 = 127. The colours went through JPEG and get a tolerance.
        const uint32_t c = colourAt(*combined, x, 6);
        EXPECT_EQ(c >> 24, static_cast<uint32_t>(255 - 16 * x));
        EXPECT_TRUE(near(c, gradient(x, 6), 12)) << std::hex << c;
    }

    // A 1-bit mask on a JPEG: hidden pixels transparent, shown ones opaque.
    const Datum keyed = makeBitmap(3, {16, 16, 32, true, jpeg3_, jpeg3Mask1_, true});
    ASSERT_TRUE(bitmapOf(keyed).load());
    // Column 3 is in the half that the mask hides and column 12 in the half that it shows.
    EXPECT_EQ(colourAt(*bitmapOf(keyed).image(), 3, 3) >> 24, 0u);
    EXPECT_EQ(colourAt(*bitmapOf(keyed).image(), 12, 3) >> 24, 255u);
}

TEST_F(BitmapMemberTest, SixteenBitBmpFromAZlibBlock) {
    // The member claims to be 1 by 1, so the 40 by 30 read below can only have come from the
    // loaded picture.
    const Datum member = makeBitmap(1, {1, 1, 16, false, picture565_, {}});
    ASSERT_TRUE(bitmapOf(member).load());
    EXPECT_EQ(bitmapOf(member).image()->format(), graphics::kFormat565);
    EXPECT_EQ(member.getProp(sym::kWidth).toInteger(), 40);
    EXPECT_EQ(member.getProp(sym::kHeight).toInteger(), 30);
    EXPECT_EQ(member.getProp(sym::kDepth).toInteger(), 16);
    EXPECT_EQ(member.getProp(sym::kUseAlpha).toInteger(), 0);
}

TEST_F(BitmapMemberTest, LoadingUnloadingAndTheSizeEstimate) {
    const Datum member = makeBitmap(1, {40, 30, 16, false, picture565_, {}});
    BitmapMember& bitmap = bitmapOf(member);
    // Before loading there is no picture to ask, so the answer is void and not 0, and the size is
    // that of the bare object.
    EXPECT_TRUE(member.getProp(sym::kUseAlpha).isVoid());
    EXPECT_EQ(member.getProp(sym::kSize).toInteger(), static_cast<int32_t>(sizeof(BitmapMember)));
    // The sprite's fetch records the use and never loads.
    host_.tick = 1234;
    EXPECT_EQ(bitmap.getImageForSprite(), nullptr);
    EXPECT_EQ(bitmap.lastUse(), 1234);
    EXPECT_FALSE(bitmap.loaded());

    EXPECT_EQ(member.callv(sym::kPreload).toInteger(), 1);
    EXPECT_EQ(bitmap.getImageForSprite(), bitmap.image());
    // The pixels count 16 * 40 * 30 / 8 = 2400 bytes, on top of the member object and one Image
    // object.
    const int64_t loadedSize = int64_t{sizeof(BitmapMember)} + 16 * 40 * 30 / 8 + int64_t{sizeof(Image)};
    EXPECT_EQ(bitmap.memorySize(), loadedSize);

    // The matte is made once and counted while cached.
    ASSERT_NE(bitmap.getMatte(), nullptr);
    EXPECT_EQ(bitmap.matte()->depth(), 1);
    EXPECT_EQ(bitmap.getMatte(), bitmap.matte());
    // One bit a pixel adds 40 * 30 / 8 = 150 bytes for the matte, plus its own Image object.
    EXPECT_EQ(bitmap.memorySize(), loadedSize + 40 * 30 / 8 + int64_t{sizeof(Image)});

    // A modified member is unloaded only by force.
    member.setProp(sym::kModified, Datum(1));
    // The call answers 1 although the member stays loaded, so its result does not tell whether
    // anything was freed.
    EXPECT_EQ(member.callv(sym::kUnload).toInteger(), 1);
    EXPECT_TRUE(bitmap.loaded());
    EXPECT_TRUE(bitmap.unload(true));
    EXPECT_FALSE(bitmap.loaded());
    EXPECT_EQ(bitmap.matte(), nullptr);
    // Asking for the matte of an unloaded member gives null; it does not bring the picture back.
    EXPECT_EQ(bitmap.getMatte(), nullptr);
}

TEST_F(BitmapMemberTest, PropertySetsRefreshSpritesWhateverTheValue) {
    const Datum member = makeBitmap(1, {16, 16, 32, true, picture32_, mask8_});
    ASSERT_TRUE(bitmapOf(member).load());
    size_t refreshes = host_.changed.size();
    // Apart from useAlpha, these properties are given the integer 0, which is no point, image or
    // file name. The set still answers true and refreshes the sprites exactly once.
    for (int32_t id : {sym::kRegPoint, sym::kImage, sym::kFilename, sym::kUseAlpha}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(member.setProp(id, Datum(id == sym::kUseAlpha ? 1 : 0)));
        EXPECT_EQ(host_.changed.size(), ++refreshes);
    }
    // The registration point and the picture survive the unsuitable values.
    EXPECT_EQ(bitmapOf(member).regX(), 3);
    EXPECT_TRUE(bitmapOf(member).loaded());
    EXPECT_TRUE(member.setProp(sym::kUseAlpha, Datum(0)));
    // Setting the property also reaches the loaded picture's own flag.
    EXPECT_FALSE(bitmapOf(member).image()->useAlpha());
    EXPECT_EQ(member.getProp(sym::kUseAlpha).toInteger(), 0);
}

TEST_F(BitmapMemberTest, RegistrationPointAndRect) {
    const Datum member = makeBitmap(1, {40, 30, 16, false, picture565_, {}});
    const Datum reg = member.getProp(sym::kRegPoint);
    ASSERT_EQ(reg.typeCode(), sym::kPoint);
    EXPECT_EQ(static_cast<values::PointObject*>(reg.object())->intPoint(), (values::IntPoint{3, 4}));
    const Datum rect = member.getProp(sym::kRect);
    ASSERT_EQ(rect.typeCode(), sym::kRect);
    // The rectangle starts at the origin whatever the registration point is, and its size is the
    // one given to the constructor, as nothing has been loaded.
    EXPECT_EQ(static_cast<values::RectObject*>(rect.object())->rect(), (values::IntRect{0, 0, 40, 30}));
    EXPECT_TRUE(member.setProp(sym::kRegPoint, values::makePoint(-7, 8)));
    EXPECT_EQ(bitmapOf(member).regX(), -7);
    EXPECT_EQ(bitmapOf(member).regY(), 8);
    // Not a point: nothing changes, but the sprites are still refreshed.
    const size_t refreshes = host_.changed.size();
    EXPECT_TRUE(member.setProp(sym::kRegPoint, values::makeRect(1, 2, 3, 4)));
    EXPECT_EQ(bitmapOf(member).regX(), -7);
    EXPECT_EQ(host_.changed.size(), refreshes + 1);
}

TEST_F(BitmapMemberTest, FileNamesReloadAtOnce) {
    TempFolder folder;
    const auto png = folder.write("picture.png", makePng(10, 6, orange));
    const Datum member = makeBitmap(1, {40, 30, 16, false, picture565_, {}});
    ASSERT_TRUE(bitmapOf(member).load());
    // Marked as modified to show that a new file name replaces the picture even where an ordinary
    // unload would keep it.
    member.setProp(sym::kModified, Datum(1));

    // An unknown extension: unloaded, no image, registration point from the old size.
    member.setProp(sym::kFilename, Datum("notes.txt"));
    EXPECT_FALSE(bitmapOf(member).loaded());
    EXPECT_FALSE(bitmapOf(member).modified());
    EXPECT_EQ(bitmapOf(member).image(), nullptr);
    // The point moves to the middle of the old 40 by 30 picture, 40 / 2 = 20 and 30 / 2 = 15, in
    // place of the (3, 4) it was created with.
    EXPECT_EQ(bitmapOf(member).regX(), 20);
    EXPECT_EQ(bitmapOf(member).regY(), 15);
    EXPECT_EQ(std::string(member.getProp(sym::kFilename).toString().view()), "\"notes.txt\"");

    member.setProp(sym::kFilename, Datum(png.string().c_str()));
    EXPECT_TRUE(bitmapOf(member).loaded());
    // This time the size is the PNG's own, 10 by 6, and the point becomes its middle, (5, 3).
    EXPECT_EQ(bitmapOf(member).width(), 10);
    EXPECT_EQ(bitmapOf(member).regX(), 5);
    EXPECT_EQ(bitmapOf(member).regY(), 3);
    EXPECT_EQ(bitmapOf(member).image()->format(), graphics::kFormat565);

    // Nothing downloads: a web address never loads.
    member.setProp(sym::kFilename, Datum("http://example.invalid/picture.bmp"));
    EXPECT_FALSE(bitmapOf(member).loaded());
}

TEST_F(BitmapMemberTest, ImageValuesReferToTheMembersPicture) {
    const Datum member = makeBitmap(1, {40, 30, 16, false, picture565_, {}});
    host_.tick = 77;
    // Reading the image property loads the member on demand and records the use, which is why no
    // load() comes before it.
    const Datum value = member.getProp(sym::kImage);
    ASSERT_EQ(value.typeCode(), sym::kImage);
    EXPECT_TRUE(bitmapOf(member).loaded());
    EXPECT_EQ(bitmapOf(member).lastUse(), 77);
    // The value resolves to the member's own picture, not a copy.
    EXPECT_EQ(graphics::imageOf(value), bitmapOf(member).image());
    const Datum internal = member.getProp(sym::kIntImage);
    ASSERT_NE(graphics::asImageObject(internal), nullptr);
    EXPECT_EQ(&graphics::asImageObject(internal)->image(), bitmapOf(member).image());
    // The internal image object also names the member as the owner of the picture it lends.
    EXPECT_EQ(graphics::asImageObject(internal)->owner().object(), member.object());
    EXPECT_EQ(value.getProp(sym::kWidth).toInteger(), 40);

    // Setting an image value copies its picture.
    auto picture = graphics::createImage(6, 4, 32, 1, 0);
    // Kept only to compare addresses after the unique_ptr has been moved away; the image value
    // holds the picture from then on.
    const Image* given = picture.get();
    const Datum other = graphics::makeImageValue(std::move(picture));
    EXPECT_TRUE(member.setProp(sym::kImage, other));
    BitmapMember& bitmap = bitmapOf(member);
    EXPECT_NE(bitmap.image(), given);
    EXPECT_EQ(bitmap.width(), 6);
    EXPECT_EQ(bitmap.depth(), 32);
    EXPECT_TRUE(bitmap.useAlpha());
    // The new picture is 6 by 4 and the point is set to its middle, (3, 2).
    EXPECT_EQ(bitmap.regX(), 3);
    EXPECT_EQ(bitmap.regY(), 2);
    EXPECT_TRUE(bitmap.modified());
    EXPECT_TRUE(bitmap.fileName().isEmpty());
    // Here too the unload reports success but keeps the picture, because assigning an image marked
    // the member as modified.
    EXPECT_TRUE(bitmap.unload(false));
    EXPECT_TRUE(bitmap.loaded());
    // Anything but an image value changes nothing.
    EXPECT_TRUE(member.setProp(sym::kImage, Datum(3)));
    EXPECT_EQ(bitmap.width(), 6);
}

// A member's prepared picture follows every change of the member: drawn
// through it, the stage shows what a draw straight from the picture shows.
TEST_F(BitmapMemberTest, ThePreparedPictureFollowsTheMembersChanges) {
    TempFolder folder;
    const auto png = folder.write("picture.png", makePng(40, 30, orange));
    const Datum member = makeBitmap(1, {40, 30, 16, false, picture565_, {}});
    BitmapMember& bitmap = bitmapOf(member);
    ASSERT_TRUE(bitmap.load());
    // Draws the current picture twice on equal stages, once with the member's prepared form and
    // once without, and compares every pixel. A stale prepared form would differ from the straight
    // draw. The label names the change that came before.
    auto drawsMatch = [&](const char* after) {
        SCOPED_TRACE(after);
        const Image& picture = *bitmap.image();
        for (const int32_t ink : {0, 36}) {
            auto throughForm = graphics::createImage(48, 40, graphics::kFormat565, 0, 0);
            auto straight = graphics::createImage(48, 40, graphics::kFormat565, 0, 0);
            graphics::CopyParams params;
            params.srcRect = {0, 0, picture.width(), picture.height()};
            params.dstRect = {3, 5, 3 + picture.width(), 5 + picture.height()};
            params.ink = ink;
            // (at ink 0 a colour other than white would colourise)
            params.bgColor = ink == 36 ? colourAt(picture, 1, 1) & 0xFFFFFF : 0xFFFFFF;
            // Fetched anew for each draw, after whatever change the caller has just made to the
            // member.
            params.prepared = bitmap.prepared();
            const graphics::CopyRoute route = graphics::copyPixelsRoute(*throughForm, &picture, params);
            params.prepared = nullptr;
            graphics::copyPixels(*straight, &picture, params);
            // For ink 0 with a 5-6-5 picture on a 5-6-5 stage the route is not checked, only the
            // pixels; in the other combinations the draw has to use the prepared form, or the
            // comparison would prove nothing.
            if (ink == 36 || picture.format() != graphics::kFormat565) {
                EXPECT_EQ(route, graphics::CopyRoute::Prepared) << "ink " << ink;
            }
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 48; ++x)
                    ASSERT_EQ(getPixelRaw(*throughForm, x, y), getPixelRaw(*straight, x, y))
                        << "ink " << ink << " at " << x << ", " << y;
        }
    };
    drawsMatch("the first draw");

    // Its pixels changed through its image object.
    const Datum internal = member.getProp(sym::kIntImage);
    for (int32_t x = 0; x < 40; ++x)
        graphics::setPixelRaw(*bitmap.image(), x, 2, 0x001F);
    // Reports the rectangle that the raw writes touched: row 2 across all 40 columns, with right
    // and bottom exclusive.
    graphics::asImageObject(internal)->changed({0, 2, 40, 3});
    drawsMatch("a change of its pixels");

    // A new picture of the same size, 8 bits deep in another palette.
    for (const int32_t paletteId : {-1, -3}) {
        // Size, depth and indices are the same in both rounds and only the palette differs, so a
        // prepared form kept because the shape matches would show the old colours in the second.
        auto indexed = graphics::createImage(40, 30, 8, 0, paletteId);
        // The indices are multiples of 31 from 0 to 186; at x = 8, y = 1 it is (2 + 1) % 7 * 31 =
        // 93.
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                graphics::setPixelRaw(*indexed, x, y, static_cast<uint32_t>((x / 4 + y) % 7 * 31));
        EXPECT_TRUE(member.setProp(sym::kImage, graphics::makeImageValue(std::move(indexed))));
        drawsMatch("a new picture");
    }

    // Forced, because the image assigned above left the member modified and a plain unload would
    // keep it.
    bitmap.unload(true);
    ASSERT_TRUE(bitmap.load());
    drawsMatch("unloading and loading again");

    member.setProp(sym::kFilename, Datum(png.string().c_str()));
    ASSERT_TRUE(bitmap.loaded());
    drawsMatch("a new file name");
}

TEST_F(BitmapMemberTest, PurgeUnloadsLeastRecentlyUsedFirstAndKeepsModified) {
    std::vector<Datum> members;
    // Use times: member 1 at 30, 2 at 10, 3 at 20, 4 at 5 but modified, 5 at 20.
    const int32_t uses[] = {30, 10, 20, 5, 20};
    for (int32_t i = 0; i < 5; ++i) {
        members.push_back(makeBitmap(i + 1, {40, 30, 16, false, picture565_}));
        // The purge works through the member table, so a member has to be added to it before it
        // can be chosen.
        ASSERT_TRUE(host_.table.addMember(members.back()));
        ASSERT_TRUE(bitmapOf(members.back()).load());
        host_.tick = uses[i];
        // The stamp is taken after loading, with the tick already set, so each member ends up with
        // exactly the use time listed above.
        touchMember(bitmapOf(members.back()));
    }
    bitmapOf(members[3]).setProp(sym::kModified, Datum(1));
    auto loaded = [&] {
        std::string s;
        for (const Datum& m : members)
            s += bitmapOf(m).loaded() ? '1' : '0';
        return s;
    };
    // The five members have the same picture and no matte, so one size serves for all of them.
    const int64_t each = bitmapOf(members[0]).memorySize();
    purgeMembers(0);
    EXPECT_EQ(loaded(), "11111");
    purgeMembers(1);
    // Asking for a single byte still costs a whole member: number 2, with the oldest stamp of
    // those not modified.
    EXPECT_EQ(loaded(), "10111");
    // Equal stamps: the first in table order goes first.
    purgeMembers(each);
    // Members 3 and 5 share the stamp 20, and number 3 comes first in the table.
    EXPECT_EQ(loaded(), "10011");
    purgeMembers(each + 1);
    // One byte more than a member holds takes two of them: number 5 at 20, then number 1 at 30.
    // Number 4 has the oldest stamp of all but stays because it is modified.
    EXPECT_EQ(loaded(), "00010");
    purgeMembers(1000000);
    EXPECT_EQ(loaded(), "00010");
}

// The size that scripts read is the member's picture and matte; the
// prepared picture a draw makes is not in it, but a purge counts what
// unloading frees, the prepared picture too.
TEST_F(BitmapMemberTest, ThePreparedPictureCountsInThePurgeButNotInTheSize) {
    const Datum drawn = makeBitmap(1, {40, 30, 16, false, picture565_});
    const Datum other = makeBitmap(2, {40, 30, 16, false, picture565_});
    for (const Datum* m : {&drawn, &other}) {
        ASSERT_TRUE(host_.table.addMember(*m));
        ASSERT_TRUE(bitmapOf(*m).load());
        // The tick moves on between the two, so the drawn member has the older stamp and is the
        // first choice of the purge.
        host_.tick += 10;
        touchMember(bitmapOf(*m));
    }
    BitmapMember& bitmap = bitmapOf(drawn);
    const int32_t sizeBefore = drawn.getProp(sym::kSize).toInteger();
    EXPECT_EQ(sizeBefore, int64_t{sizeof(BitmapMember)} + 16 * 40 * 30 / 8 + int64_t{sizeof(Image)});

    auto stage = graphics::createImage(48, 40, graphics::kFormat565, 0, 0);
    graphics::CopyParams params;
    params.srcRect = {0, 0, 40, 30};
    params.dstRect = {0, 0, 40, 30};
    params.ink = 36;
    params.prepared = bitmap.prepared();
    // The prepared form is filled by a draw that uses it, so the route is asserted before its size
    // is read.
    ASSERT_EQ(graphics::copyPixelsRoute(*stage, bitmap.image(), params), graphics::CopyRoute::Prepared);
    const int64_t preparedBytes = bitmap.prepared()->memorySize();
    // At least two bytes for each of the 40 * 30 pixels, 2400 in all.
    ASSERT_GE(preparedBytes, int64_t{40} * 30 * 2);
    EXPECT_EQ(drawn.getProp(sym::kSize).toInteger(), sizeBefore);
    EXPECT_EQ(bitmap.memorySize(), sizeBefore);

    // The drawn member was used first: unloading it frees what was asked
    // for only with its prepared picture counted, so the other one stays.
    purgeMembers(sizeBefore + preparedBytes);
    EXPECT_FALSE(bitmap.loaded());
    EXPECT_TRUE(bitmapOf(other).loaded());
    // Unloading the member also empties its prepared form.
    EXPECT_EQ(bitmap.prepared()->memorySize(), 0);
}

TEST_F(BitmapMemberTest, RunningOutOfPictureMemoryPurgesAndRetries) {
    const Datum old = makeBitmap(1, {40, 30, 16, false, picture565_, {}});
    ASSERT_TRUE(host_.table.addMember(old));
    ASSERT_TRUE(bitmapOf(old).load());
    const Datum fresh = makeBitmap(2, {40, 30, 16, false, picture565_, {}});
    ASSERT_TRUE(host_.table.addMember(fresh));
    // Room for the inflated block but not for the new picture beside it.
    graphics::setPixelMemoryLimit(graphics::pixelMemoryInUse() + 2600);
    // The 40 by 30 pixels take 2400 bytes, both inside the inflated block and again in the
    // finished picture, so the two together exceed the 2600 left. Unloading the old member gives
    // back its 2400 and makes room for the retry.
    EXPECT_TRUE(bitmapOf(fresh).load());
    EXPECT_FALSE(bitmapOf(old).loaded());
    // With nothing left to purge, the load fails.
    graphics::setPixelMemoryLimit(graphics::pixelMemoryInUse() + 100);
    // A modified member is passed over by the purge, so this leaves nothing that could be freed
    // for the load below.
    bitmapOf(fresh).setProp(sym::kModified, Datum(1));
    EXPECT_FALSE(bitmapOf(old).load());
    // The limit is global, so it is lifted again for the tests that follow.
    graphics::setPixelMemoryLimit(SIZE_MAX);
}

// An image method on a member's picture whose result cannot be allocated at
// first purges members and tries again: the member being read stays loaded and
// the result is made from its picture.
TEST_F(BitmapMemberTest, ImageMethodsKeepTheMemberTheyReadWhileMemoryIsShort) {
    using platform::FaultSite;
    struct Case {
        const char* method;
        int32_t depth;
        std::function<Datum(const Datum& image)> call;
    };
    // Each call returns a new image, so each has an allocation that can be made to fail. The last
    // one goes through the internal image object instead of the image value.
    const Case cases[] = {
        {"duplicate", 8, [](const Datum& image) { return image.callv(sym::kDuplicate); }},
        {"crop", 8,
         [](const Datum& image) {
             return image.callv(sym::kCrop, {values::makeRect({1, 1, 9, 9})});
         }},
        {"trimWhiteSpace", 8, [](const Datum& image) { return image.callv(sym::kTrimWhiteSpace); }},
        {"createMatte", 8, [](const Datum& image) { return image.callv(sym::kCreateMatte); }},
        {"createMask", 8, [](const Datum& image) { return image.callv(sym::kCreateMask); }},
        {"extractAlpha", 32, [](const Datum& image) { return image.callv(sym::kExtractAlpha); }},
        {"duplicate of intImage", 8,
         [](const Datum& image) { return image.getProp(sym::kIntImage).callv(sym::kDuplicate); }},
    };
    int32_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // The grey ramp serves here as an ordinary 8-bit picture; extractAlpha gets the 32-bit
        // one.
        const Datum member = makeBitmap(++number, {16, 16, c.depth, false, c.depth == 32 ? picture32_ : mask8_});
        ASSERT_TRUE(host_.table.addMember(member));
        ASSERT_TRUE(bitmapOf(member).load());
        const Datum image = member.getProp(sym::kImage);
        // Made before the fault is armed, as the result to match.
        const Datum expected = c.call(image);
        ASSERT_NE(graphics::imageOf(expected), nullptr);

        // The first image creation from here on fails, which starts the purge. The member being
        // read is the only one loaded in the table, so it is the one that would be lost without
        // protection.
        platform::failNthCall(FaultSite::ImageCreation, 1);
        const Datum made = c.call(image);
        // Shows that the call really met the failure and did not succeed by creating nothing.
        EXPECT_EQ(platform::injectedFailures(FaultSite::ImageCreation), 1);
        platform::clearFaults();
        EXPECT_TRUE(bitmapOf(member).loaded());
        ASSERT_NE(graphics::imageOf(made), nullptr);
        EXPECT_TRUE(made == expected);
        // Only the member of the next case is left for the purge.
        bitmapOf(member).unload(true);
    }
}

TEST_F(BitmapMemberTest, ANewPictureFromAnotherMembersImageKeepsThatMemberWhileMemoryIsShort) {
    const Datum source = makeBitmap(1, {40, 30, 16, false, picture565_});
    const Datum target = makeBitmap(2, {40, 30, 16, false, picture565_});
    ASSERT_TRUE(host_.table.addMember(source));
    ASSERT_TRUE(host_.table.addMember(target));
    ASSERT_TRUE(bitmapOf(source).load());
    // The source is already loaded, so the creation that fails is the one for the target's copy,
    // and the source is the only loaded member that a purge could take.
    platform::failNthCall(platform::FaultSite::ImageCreation, 1);
    EXPECT_TRUE(target.setProp(sym::kImage, source.getProp(sym::kImage)));
    EXPECT_EQ(platform::injectedFailures(platform::FaultSite::ImageCreation), 1);
    platform::clearFaults();
    EXPECT_TRUE(bitmapOf(source).loaded());
    ASSERT_NE(bitmapOf(target).image(), nullptr);
    // The target holds a picture of its own with the same bytes.
    EXPECT_TRUE(graphics::sameImageBytes(*bitmapOf(target).image(), *bitmapOf(source).image()));
}

// An intImage lends the member's picture: while a script holds it, the purge
// passes the member by, and an unload or a new picture leaves it readable.
TEST_F(BitmapMemberTest, ALentPictureOutlivesThePurgeAnUnloadAndANewPicture) {
    const Datum member = makeBitmap(1, {16, 16, 8, false, mask8_});
    ASSERT_TRUE(host_.table.addMember(member));
    ASSERT_TRUE(bitmapOf(member).load());
    const Datum lent = member.getProp(sym::kIntImage);
    // A pixel read beforehand is what the later reads through the same object are compared with.
    const Datum pixel = lent.callv(sym::kGetPixel, {Datum(5), Datum(3)});
    // The amount is far more than the member holds and the member is not modified, so only the
    // lent picture keeps it loaded.
    purgeMembers(1000000);
    EXPECT_TRUE(bitmapOf(member).loaded());
    member.callv(sym::kUnload);
    EXPECT_TRUE(lent.callv(sym::kGetPixel, {Datum(5), Datum(3)}) == pixel);
    // Loading again gives the member a picture of its own, which the file name below then takes
    // away while the lent one must still be readable.
    ASSERT_TRUE(bitmapOf(member).load());
    member.setProp(sym::kFilename, Datum("no such file.bmp"));
    EXPECT_TRUE(lent.callv(sym::kGetPixel, {Datum(5), Datum(3)}) == pixel);
}

} // namespace
} // namespace kestrel::cast
