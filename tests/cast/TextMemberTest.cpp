// Text members: the picture, the colour image and the coloured `image`.
#include <gtest/gtest.h>

#include "CastTestSupport.h"
#include "cast/TextMember.h"
#include "graphics/ImageValue.h"
#include "graphics/PixelFormat.h"
#include "platform/FaultInjection.h"
#include "values/ColorObject.h"
#include "values/RectObject.h"

namespace kestrel::cast {
namespace {

using namespace testing;
using graphics::colourAt;
using graphics::Image;
using values::Datum;
namespace sym = values::sym;

// Black text on white: column x has grey level 0 (x < 2), 128 (x == 2) or 255.
Bytes greyText(int32_t width, int32_t height) {
    // The palette maps index i to grey level i, so the pixel bytes below are grey levels: 128
    // gives 0x808080.
    std::vector<uint32_t> greys;
    for (uint32_t i = 0; i < 256; ++i)
        greys.push_back(i * 0x010101u);
    // BMP rows are padded to four bytes: a width of 5 takes 8 bytes a row, and the padding stays
    // zero.
    const int32_t stride = bmpStride(width, 8);
    Bytes rows(static_cast<size_t>(stride * height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            rows[static_cast<size_t>(y * stride + x)] = static_cast<uint8_t>(x < 2 ? 0 : x == 2 ? 128 : 255);
    // The rows are identical, so their order in the file does not matter.
    return makeBmp({width, height, 8, 0, 40, 0, greys, {}, rows});
}

// Holds an 8-bit grey picture and a 32-bit one in a container, from which the text members load.
class TextMemberTest : public ::testing::Test {
  protected:
    void SetUp() override {
        grey_ = builder_.add(greyText(5, 3), true);
        Bytes rows;
        // Every pixel gets the bytes 0x10, 0x20, 0x30, 0x40, which read as 0x40302010; 2 by 2
        // pixels of four bytes make 16.
        for (int i = 0; i < 16; ++i)
            rows.push_back(static_cast<uint8_t>(0x10 * (i % 4 + 1)));
        deep_ = builder_.add(makeBmp({2, 2, 32, 0, 40, 0, {}, {}, rows}), false);
        host_.openBytes(builder_.build());
    }
    // The member is given the size 50 by 20, unlike either picture, so a test can tell whether a
    // size comes from the member's data or from the loaded picture.
    Datum text(Extent e, int32_t number = 1) {
        return Datum(new TextMember(number, 1, 50, 20, 0x2040C0, 0xFFFF00, "caption", "", e.offset, e.packedSize,
                                    e.unpackedSize),
                     values::adoptRef);
    }
    // Casts without a check: the value must hold a TextMember.
    static TextMember& of(const Datum& d) { return *static_cast<TextMember*>(d.object()); }

    ContainerBuilder builder_;
    Extent grey_, deep_;
    FakeHost host_;
};

TEST_F(TextMemberTest, LoadsItsPictureAndTakesItsSize) {
    const Datum member = text(grey_);
    EXPECT_EQ(member.getProp(sym::kSize).toInteger(), static_cast<int32_t>(sizeof(TextMember)));
    // Before loading, the size is the one given at construction, and reading it does not load the
    // picture.
    EXPECT_EQ(member.getProp(sym::kWidth).toInteger(), 50);
    EXPECT_EQ(std::string(member.getProp(sym::kText).toString().view()), "\"\"");
    ASSERT_EQ(member.callv(sym::kPreload).toInteger(), 1);
    EXPECT_EQ(member.getProp(sym::kWidth).toInteger(), 5);
    EXPECT_EQ(member.getProp(sym::kHeight).toInteger(), 3);
    EXPECT_EQ(of(member).picture()->depth(), 8);
    // The picture counts 8 * 5 * 3 / 8 = 15 bytes, without the row padding, plus its Image object.
    EXPECT_EQ(of(member).memorySize(), int64_t{sizeof(TextMember)} + 8 * 5 * 3 / 8 + int64_t{sizeof(Image)});

    // Makes a second, 32-bit picture that the member keeps, as the larger memory size below shows.
    const Image* colour = of(member).colourImage();
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->depth(), 32);
    // Column 4 is white in the picture and still has the text colour here. The mask leaves the top
    // byte out of the comparison.
    EXPECT_EQ(colourAt(*colour, 4, 2) & 0xFFFFFF, 0x2040C0u);
    // 15 bytes for the grey picture, 5 * 3 * 4 = 60 for the coloured one, and two Image objects.
    EXPECT_EQ(of(member).memorySize(), int64_t{sizeof(TextMember)} + 15 + 5 * 3 * 4 + 2 * int64_t{sizeof(Image)});

    // Modified or not, unload drops both pictures.
    member.setProp(sym::kModified, Datum(1));
    EXPECT_EQ(member.callv(sym::kUnload).toInteger(), 1);
    // Unlike a sound member, a modified text member does not keep its data when the unload is not
    // forced.
    EXPECT_FALSE(of(member).loaded());
    EXPECT_EQ(of(member).picture(), nullptr);
    EXPECT_EQ(of(member).memorySize(), int64_t{sizeof(TextMember)});
}

TEST_F(TextMemberTest, ImageIsTheTextColourWithAlphaFromThePicture) {
    const Datum member = text(grey_);
    // The member was not loaded before, so asking for the image loads the picture first.
    const Datum value = member.getProp(sym::kImage);
    ASSERT_EQ(value.typeCode(), sym::kImage);
    const Image* handed = graphics::imageOf(value);
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->depth(), 32);
    EXPECT_TRUE(handed->useAlpha());
    EXPECT_EQ(colourAt(*handed, 0, 1), 0xFF2040C0u);
    // Alpha is the inverted grey level: black 0 gives 0xFF, 128 gives 255 - 128 = 0x7F, and white
    // gives 0, so the background is transparent.
    EXPECT_EQ(colourAt(*handed, 2, 1), 0x7F2040C0u);
    EXPECT_EQ(colourAt(*handed, 4, 1), 0x002040C0u);
}

TEST_F(TextMemberTest, ThirtyTwoBitPicturesUseTheirAlpha) {
    const Datum member = text(deep_);
    ASSERT_TRUE(of(member).load());
    EXPECT_TRUE(of(member).picture()->useAlpha());
    const auto copy = of(member).colouredPicture();
    ASSERT_NE(copy, nullptr);
    // The caller gets a copy of its own, so changing it leaves the member's picture alone.
    EXPECT_NE(copy.get(), of(member).picture());
    // A 32-bit picture keeps its own colours and alpha; the member's text colour 0x2040C0 is not
    // applied.
    EXPECT_EQ(colourAt(*copy, 1, 1), 0x40302010u);
    EXPECT_TRUE(copy->useAlpha());
}

TEST_F(TextMemberTest, ColoursAndRect) {
    const Datum member = text(grey_);
    const Datum color = member.getProp(sym::kColor);
    const Datum bgColor = member.getProp(sym::kBgColor);
    ASSERT_EQ(color.typeCode(), sym::kColor);
    ASSERT_EQ(bgColor.typeCode(), sym::kColor);
    EXPECT_EQ(static_cast<values::ColorObject*>(color.object())->rgbValue(), 0x2040C0);
    EXPECT_EQ(static_cast<values::ColorObject*>(bgColor.object())->rgbValue(), 0xFFFF00);
    const Datum rect = member.getProp(sym::kRect);
    ASSERT_EQ(rect.typeCode(), sym::kRect);
    // The member is not loaded, so the rectangle spans the given 50 by 20 and starts at 0, 0.
    EXPECT_EQ(static_cast<values::RectObject*>(rect.object())->rect(), (values::IntRect{0, 0, 50, 20}));
    // Only name and modified can be set.
    EXPECT_FALSE(member.setProp(sym::kColor, color));
    EXPECT_TRUE(member.setProp(sym::kName, Datum("renamed")));
}

TEST_F(TextMemberTest, MissingPictureLeavesItUnloaded) {
    // The extent holds no picture, so loading fails. The image is then void, the coloured copy
    // null, and the width remains the given 50.
    const Datum member = text({4, 10, 10});
    EXPECT_EQ(member.callv(sym::kPreload).toInteger(), 0);
    EXPECT_TRUE(member.getProp(sym::kImage).isVoid());
    EXPECT_EQ(of(member).colouredPicture(), nullptr);
    EXPECT_EQ(member.getProp(sym::kWidth).toInteger(), 50);
}

// The coloured copy that `image` makes may find no memory at first and purge
// members: the member it is made from is not among them.
TEST_F(TextMemberTest, ImageKeepsItsMemberLoadedWhileMemoryIsShort) {
    int32_t number = 0;
    for (const Extent* picture : {&grey_, &deep_}) {
        SCOPED_TRACE(picture == &grey_ ? "8-bit" : "32-bit");
        // The number rises with each case because the table refuses a number it already has.
        const Datum member = text(*picture, ++number);
        // The member has to be in the table, or a purge could not find it and the test would show
        // nothing.
        ASSERT_TRUE(host_.table.addMember(member));
        ASSERT_EQ(member.callv(sym::kPreload).toInteger(), 1);
        // Made before the failure is set up, as the value to compare with.
        const Datum expected = member.getProp(sym::kImage);
        // The next image creation fails once, which forces the purge and a second attempt.
        platform::failNthCall(platform::FaultSite::ImageCreation, 1);
        const Datum image = member.getProp(sym::kImage);
        // Confirms that the failure really happened during getProp.
        EXPECT_EQ(platform::injectedFailures(platform::FaultSite::ImageCreation), 1);
        platform::clearFaults();
        // The source picture must survive the purge, because the second attempt still reads from
        // it.
        EXPECT_TRUE(of(member).loaded());
        EXPECT_TRUE(image == expected);
        // Only the member of the next case is left for the purge.
        of(member).unload(true);
    }
}

} // namespace
} // namespace kestrel::cast
