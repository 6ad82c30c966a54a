// Image values and image objects as values: string forms, sharing, comparison,
// properties, resolution through a member on every use; and quads as lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "graphics/ImageObject.h"
#include "graphics/ImageValue.h"
#include "graphics/QuadLists.h"
#include "tests/graphics/ImageValueSupport.h"
#include "values/List.h"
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
using values::Datum;

using ImageValues = testing::ImageValueTest;

// Drives image values and image objects through the Datum interface and checks the effect on the
// picture beneath, reached by pictureOf or through FakeMember. An image value holds a source,
// either an image object or a member, and asks it for its intImage when a property or method needs
// the picture. FakeMember counts those requests and the modified notices, so a test can tell
// resolving anew from caching, and which owner was told. Its borrowed image objects point at the
// picture it owns, so the picture is replaced only between uses.
std::string text(const Datum& value) { return std::string(value.toString().view()); }

// Gives lower-case digits without a prefix, the form in which the string forms print an address.
// The cast to unsigned long long matches %llx whatever the width of a pointer.
std::string hex(const void* address) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return buffer;
}

// A member with a picture: `image` hands out image values that refer to it,
// and its intImage is its picture, borrowed, with itself as the owner.
class FakeMember final : public values::ObjectBase {
  public:
    FakeMember() : ObjectBase(sym::kMember) {}
    values::String toString() override { return values::String("<member>"); }
    // Duplicating shares the member, and the reference added here belongs to the returned pointer.
    // Without it the object would be released once too often.
    ObjectBase* duplicate() override {
        addRef();
        return this;
    }
    Datum getProp(int32_t propId) override {
        // shareRef adds a reference of its own, so an image value keeps its member alive.
        if (propId == sym::kImage) return makeImageValue(Datum(this, values::shareRef));
        if (propId != sym::kIntImage) return Datum();
        // Counted before the picture is looked at, so a request that ends in a void Datum counts
        // as well.
        ++resolutions;
        return picture ? borrowImage(*picture, Datum(this, values::shareRef)) : Datum();
    }
    // Accepts every property but counts only kModified, which is how the member learns that its
    // picture was changed.
    bool setProp(int32_t propId, const Datum&) override {
        modified += propId == sym::kModified ? 1 : 0;
        return true;
    }
    std::unique_ptr<Image> picture;
    int resolutions = 0;
    int modified = 0;
};

// A value prints the address of its source object, while an image object prints the address of its
// picture, so the two forms carry different numbers for the same image.
TEST_F(ImageValues, StringFormsNameTheSourceAndThePicture) {
    const Datum object = makeImageObject(createImage(2, 2, 8, 0, 0));
    const Datum value = makeImageValue(object);
    EXPECT_EQ(text(value), "<image:" + hex(object.object()) + ">");
    EXPECT_EQ(text(object), "<internal image:" + hex(&pictureOf(object)) + ">");
    EXPECT_EQ(text(makeImageValue(Datum())), "<image:0>");
}

// Duplicating a value only adds a reference, hence the count of 2. Duplicating an image object
// makes a second picture with equal pixels and the same alpha flag.
TEST_F(ImageValues, ValuesAreSharedAndObjectsCopied) {
    const Datum value = newImageValue(3, 3, 32);
    const Datum same = value.duplicate();
    EXPECT_EQ(same.object(), value.object());
    EXPECT_EQ(value.object()->refCount(), 2);

    // The object gets an owner so that the last check means something: the copy must come without
    // one, or changes to the copy would be reported to the member.
    const Datum owner = testing::fakeOwner(sym::kMember);
    const Datum object = makeImageObject(createImage(3, 3, 32, 1, 0), owner);
    setPixelRaw(pictureOf(object), 1, 1, 0x11223344);
    const Datum copy = object.duplicate();
    ASSERT_EQ(copy.typeCode(), sym::kIntImage);
    EXPECT_NE(copy.object(), object.object());
    EXPECT_NE(&pictureOf(copy), &pictureOf(object));
    EXPECT_TRUE(copy == object);
    EXPECT_TRUE(pictureOf(copy).useAlpha());
    EXPECT_TRUE(asImageObject(copy)->owner().isVoid());
}

TEST_F(ImageValues, ComparisonLooksAtEveryByte) {
    const Datum a = newImageValue(5, 3, -16);
    const Datum b = newImageValue(5, 3, -16);
    const Datum wider = newImageValue(6, 3, -16);
    // Formats 16 and -16 both take two bytes per pixel, so this picture differs from `a` in format
    // alone, not in size.
    const Datum other = newImageValue(5, 3, 16);
    const Datum nothing = makeImageValue(Datum());
    struct Case {
        const char* name;
        const Datum& left;
        Datum right;
        bool equal;
    };
    // Two values without a picture are unequal although both are empty, yet such a value equals
    // itself. Identity therefore has to count as equality before the pictures are compared.
    const Case cases[] = {
        {"same value", a, a, true},
        {"equal pictures", a, b, true},
        {"other width", a, wider, false},
        {"other format", a, other, false},
        {"value and its object", a, a.getProp(sym::kIntImage), false},
        {"an integer", a, Datum(0), false},
        {"no picture", nothing, makeImageValue(Datum()), false},
        {"no picture, itself", nothing, nothing, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.name;
        EXPECT_EQ(c.left != c.right, !c.equal) << c.name;
    }
    // A value and an image object cannot be ordered either, even when the object is the value's
    // own.
    EXPECT_EQ(a.object()->compare(a.getProp(sym::kIntImage), 0), values::ObjectBase::kIncomparable);
    // Objects compare with objects.
    EXPECT_EQ(a.getProp(sym::kIntImage).object()->compare(b.getProp(sym::kIntImage), 0), 0);

    // One pixel apart; the padding bytes of the rows count too.
    setPixelRaw(pictureOf(b), 4, 2, 1);
    // Pixel (4, 2) is the last one of the last row, so a comparison that stops early would miss
    // it.
    EXPECT_FALSE(a == b);
    setPixelRaw(pictureOf(b), 4, 2, 0);
    EXPECT_TRUE(a == b);
    pictureOf(b).row(1)[10] = 0xEE; // past the 10 bytes of pixels, inside the 12-byte row
    EXPECT_FALSE(a == b);
}

TEST_F(ImageValues, Properties) {
    const Datum value = newImageValue(5, 3, 32, 1);
    const Image& image = pictureOf(value);
    EXPECT_EQ(value.getProp(sym::kWidth).toInteger(), 5);
    EXPECT_EQ(value.getProp(sym::kHeight).toInteger(), 3);
    EXPECT_TRUE(value.getProp(sym::kRect) == values::makeRect(0, 0, 5, 3));
    EXPECT_TRUE(value.getProp(sym::kIlk) == values::symbolValue(sym::kImage));
    EXPECT_TRUE(value.getProp(sym::kIntImage).getProp(sym::kIlk) == values::symbolValue(sym::kImage));
    EXPECT_EQ(value.getProp(sym::kDepth).toInteger(), 32);
    EXPECT_EQ(value.getProp(sym::kUseAlpha).toInteger(), 1);
    // Five pixels of four bytes make 20 bytes per row. The sign is negative because the next row
    // down lies at the lower address.
    EXPECT_EQ(value.getProp(sym::kRowOffset).toInteger(), -20);
    // The property is a 32-bit integer, so only the low half of a 64-bit address can be compared.
    // Both sides are cut to the same width.
    EXPECT_EQ(static_cast<uint32_t>(value.getProp(sym::kStart).toInteger()),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image.topRow())));
    EXPECT_TRUE(value.getProp(sym::kLocH).isVoid());
    EXPECT_EQ(asImageObject(value.getProp(sym::kIntImage))->owner().typeCode(), sym::kVoid);
    // A picture of width 0 has no pixel to point at, and its start reads as 0.
    EXPECT_EQ(newImageValue(0, 4, 8).getProp(sym::kStart).toInteger(), 0);

    // useAlpha: 32-bit images and values that read as integers.
    EXPECT_TRUE(value.setProp(sym::kUseAlpha, Datum(0)));
    EXPECT_FALSE(image.useAlpha());
    // The flag was just cleared, so the float 2.0 has to turn it on again: it reads as the integer
    // 2, and any nonzero value counts as on.
    EXPECT_TRUE(value.setProp(sym::kUseAlpha, Datum(2.0)));
    EXPECT_TRUE(image.useAlpha());
    // A point does not read as an integer. The call is refused and the flag keeps its earlier
    // value.
    EXPECT_FALSE(value.setProp(sym::kUseAlpha, values::makePoint(0, 0)));
    EXPECT_TRUE(image.useAlpha());
    const Datum flat = newImageValue(2, 2, 24);
    EXPECT_FALSE(flat.setProp(sym::kUseAlpha, Datum(1)));
    EXPECT_EQ(flat.getProp(sym::kUseAlpha).toInteger(), 0);
    EXPECT_FALSE(value.setProp(sym::kWidth, Datum(9)));
    EXPECT_EQ(value.getProp(sym::kWidth).toInteger(), 5);
}

// Without a picture the type can still be asked for, but size and intImage are void and setting
// fails. A method reports "not handled" and must leave the result Datum alone, which `untouched`
// detects.
TEST_F(ImageValues, AValueWithoutAPictureDoesNothing) {
    const Datum nothing = makeImageValue(Datum());
    EXPECT_TRUE(nothing.getProp(sym::kWidth).isVoid());
    EXPECT_TRUE(nothing.getProp(sym::kIntImage).isVoid());
    EXPECT_TRUE(nothing.getProp(sym::kIlk) == values::symbolValue(sym::kImage));
    EXPECT_FALSE(nothing.setProp(sym::kUseAlpha, Datum(1)));
    const testing::CallResult r = callMethod(nothing, sym::kDuplicate, {});
    EXPECT_FALSE(r.handled);
    EXPECT_TRUE(r.untouched());
    EXPECT_EQ(imageOf(nothing), nullptr);
    EXPECT_EQ(imageOf(Datum(3)), nullptr);
}

TEST_F(ImageValues, AMembersImageIsResolvedOnEveryUse) {
    auto* member = new FakeMember();
    // adoptRef takes over the reference that `new` created, so `holder` accounts for exactly one.
    // The count at the end of the test relies on this.
    const Datum holder(member, values::adoptRef);
    member->picture = createImage(4, 4, 8, 0, 0);
    const Datum value = holder.getProp(sym::kImage);
    ASSERT_EQ(value.typeCode(), sym::kImage);
    EXPECT_EQ(text(value), "<image:" + hex(member) + ">");

    EXPECT_EQ(value.getProp(sym::kWidth).toInteger(), 4);
    EXPECT_EQ(callMethod(value, sym::kSetPixel, {values::makePoint(1, 1), Datum(0)}).value.toInteger(), 1);
    // The argument 0 is a colour, not a raw value: in this 8-bit picture it is stored as 255.
    EXPECT_EQ(getPixelRaw(*member->picture, 1, 1), 255u);
    EXPECT_EQ(member->modified, 1); // the member owns the picture and is told
    // One resolution for the width and one for setPixel. Printing the value before them did not
    // ask for the picture.
    EXPECT_EQ(member->resolutions, 2);

    // A new picture is seen at once; a member without one gives nothing.
    member->picture = createImage(7, 2, 8, 0, 0);
    EXPECT_EQ(value.getProp(sym::kWidth).toInteger(), 7);
    // imageOf gives the member's own picture, not a copy, so the pointer is good only until the
    // member replaces it.
    EXPECT_EQ(imageOf(value), member->picture.get());
    member->picture.reset();
    EXPECT_TRUE(value.getProp(sym::kWidth).isVoid());
    EXPECT_FALSE(callMethod(value, sym::kFill, {values::makeRect(0, 0, 1, 1)}).handled);
    // Only the value and `holder` refer to the member: the borrowed image
    // objects lived for one use each.
    EXPECT_EQ(member->refCount(), 2);
}

// Source and target are both resolved through members within one call. Only the owner of the
// picture written to is told, so the source's count stays at 0.
TEST_F(ImageValues, ImagesOfMembersCanBeCopiedIntoEachOther) {
    auto* first = new FakeMember();
    auto* second = new FakeMember();
    const Datum a(first, values::adoptRef), b(second, values::adoptRef);
    first->picture = createImage(4, 4, 32, 0, 0);
    second->picture = createImage(4, 4, 32, 0, 0);
    setPixelRaw(*second->picture, 2, 2, 0xFF00FF00);
    const Datum target = a.getProp(sym::kImage);
    EXPECT_TRUE(callMethod(target, sym::kCopyPixels,
                           {b.getProp(sym::kImage), values::makeRect(0, 0, 4, 4), values::makeRect(0, 0, 4, 4)})
                    .handled);
    EXPECT_EQ(getPixelRaw(*first->picture, 2, 2), 0xFF00FF00u);
    EXPECT_EQ(first->modified, 1);
    EXPECT_EQ(second->modified, 0);
}

// The corners keep their order and their fractions through the list and back, so the returned quad
// equals the first one exactly.
TEST_F(ImageValues, QuadsTravelAsListsOfFourPoints) {
    const Quad quad = makeQuad({1.5, 2.0}, {10.0, 2.25}, {9.75, 8.0}, {-1.0, 7.5});
    const Datum list = quadToList(quad);
    ASSERT_EQ(list.typeCode(), sym::kList);
    EXPECT_EQ(text(list),
              "[point(1.5000, 2.0000), point(10.0000, 2.2500), point(9.7500, 8.0000), point(-1.0000, 7.5000)]");
    EXPECT_EQ(quadFromList(list), quad);
    // Integer points are taken too.
    const Datum ints = testing::list(
        {values::makePoint(0, 0), values::makePoint(4, 0), values::makePoint(4, 3), values::makePoint(0, 3)});
    EXPECT_EQ(quadFromList(ints), makeQuad({0, 0}, {4, 0}, {4, 3}, {0, 3}));

    const Datum p = values::makePoint(1, 1);
    // Rejected are lists of 0, 3 or 5 items, lists whose fourth item is no point, and things that
    // merely resemble a quad: a rect with its four numbers, a property list, and the printed form
    // of a valid list.
    const Datum wrong[] = {
        testing::list({p, p, p}),
        testing::list({p, p, p, p, p}),
        testing::list({p, p, p, values::makeRect(0, 0, 1, 1)}),
        testing::list({p, p, p, Datum(1)}),
        testing::list({}),
        values::makeRect(0, 0, 4, 4),
        testing::propList({{sym::kQuad, p}}),
        Datum("[point(0, 0), point(1, 0), point(1, 1), point(0, 1)]"),
        Datum(),
    };
    for (const Datum& value : wrong)
        EXPECT_FALSE(quadFromList(value).has_value()) << text(value);
}

} // namespace
} // namespace kestrel::graphics
