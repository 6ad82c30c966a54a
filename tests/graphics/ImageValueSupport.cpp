/*
 * Gives image value tests a clean global state and short ways to build values, call methods on
 * them and compare pictures as text. The fixture resets the shared value tables before a test and
 * checks afterwards that the object pool is back at its starting count. ChangeLog and FakeOwner
 * record what image code reports to the outside, through the one global change listener and
 * through a property set on the owner.
 */
#include "tests/graphics/ImageValueSupport.h"

#include "graphics/ImageValue.h"
#include "values/List.h"
#include "values/ObjectPool.h"
#include "values/PropListArray.h"
#include "values/String.h"
#include "values/SymbolObject.h"
#include "values/SymbolTable.h"
#include "values/ValueSettings.h"

namespace kestrel::graphics::testing {

using values::Datum;

void ImageValueTest::SetUp() {
    values::setConstantValues();
    values::resetValueSettings();
    values::symbolTable().registerBuiltinSymbols();
    setImageChangeListener({});
    // Counted last, so objects made by the setup above are part of the baseline.
    liveAtStart_ = values::objectPool().liveCount();
}

// Runs before the fixture's own members are destroyed, so a value kept in such a member still
// counts as live here.
void ImageValueTest::TearDown() {
    setImageChangeListener({});
    EXPECT_EQ(values::objectPool().liveCount(), liveAtStart_) << "pool slots leaked or released twice";
    values::symbolTable().clear();
}

// Works with the marker text that callMethod puts in the result beforehand. A method that returned
// this same text would look as if it had set nothing.
bool CallResult::untouched() const {
    return value.typeCode() == values::sym::kString &&
           static_cast<const values::String*>(value.object())->view() == "untouched";
}

// The arguments are a private copy, so changes a method makes to them don't reach the caller. The
// pointers stay valid because args isn't resized after they are taken.
CallResult callMethod(const Datum& target, int32_t methodId, std::vector<Datum> args) {
    std::vector<Datum*> pointers;
    for (Datum& arg : args)
        pointers.push_back(&arg);
    CallResult out;
    out.value = Datum("untouched");
    out.handled = target.object()->call(methodId, static_cast<int>(args.size()), out.value, pointers.data(), true);
    return out;
}

Datum propList(std::initializer_list<std::pair<int32_t, Datum>> pairs) {
    auto* list = new values::PropListArray();
    for (const auto& [id, value] : pairs)
        list->addProp(values::symbolValue(id), value);
    return Datum(list, values::adoptRef);
}

Datum list(std::vector<Datum> items) { return values::makeList(std::move(items)); }

Datum newImageValue(int32_t width, int32_t height, int32_t format, int32_t alphaFlag, int32_t paletteId) {
    auto image = createImage(width, height, format, alphaFlag, paletteId);
    EXPECT_NE(image, nullptr);
    return makeImageValue(std::move(image));
}

Image& pictureOf(const Datum& value) {
    Image* image = imageOf(value);
    EXPECT_NE(image, nullptr) << "no picture";
    return *image;
}

values::String FakeOwner::toString() { return values::String("<owner>"); }

// Hands back the same object with one more reference, so modifiedCount keeps counting in one
// place.
values::ObjectBase* FakeOwner::duplicate() {
    addRef();
    return this;
}

// Only setting kModified to 1 is accepted and counted; anything else returns false.
bool FakeOwner::setProp(int32_t propId, const Datum& value) {
    if (propId != values::sym::kModified || value.toInteger() != 1) return false;
    ++modifiedCount;
    return true;
}

Datum fakeOwner(int32_t typeCode) { return Datum(new FakeOwner(typeCode), values::adoptRef); }

// The listener holds this object's address, so the destructor has to clear it. Equal indexes in
// rects and ownerTypes belong to the same change.
ChangeLog::ChangeLog() {
    setImageChangeListener([this](const Datum& owner, const values::IntRect& changed) {
        rects.push_back(changed);
        ownerTypes.push_back(owner.typeCode());
    });
}

ChangeLog::~ChangeLog() { setImageChangeListener({}); }

// Looks up raw pixel values, not colours, so legend keys for 24-bit images need 0xFF on top. With
// 0 as '.' and 1 as '#', a row of 0, 1 becomes ".#" plus a newline, matching lines({".#"}).
std::string art(const Image& image, const std::map<uint32_t, char>& legend) {
    std::string text;
    for (int32_t y = 0; y < image.height(); ++y) {
        for (int32_t x = 0; x < image.width(); ++x) {
            const auto it = legend.find(getPixelRaw(image, x, y));
            text += it == legend.end() ? '?' : it->second;
        }
        text += '\n';
    }
    return text;
}

std::string lines(std::initializer_list<const char*> rows) {
    std::string text;
    for (const char* row : rows) {
        text += row;
        text += '\n';
    }
    return text;
}

} // namespace kestrel::graphics::testing
