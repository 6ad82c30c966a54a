#pragma once
// Helpers for the tests of image values and the image methods: a fixture that
// registers the built-in symbols and checks that every test leaves the object
// pool's live count where it found it, calls that tell "not handled" from a
// result, property lists, owners that record what they are told, and pictures
// drawn as text.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/Image.h"
#include "graphics/ImageOwner.h"
#include "values/Datum.h"
#include "values/Geometry.h"
#include "values/ObjectBase.h"

namespace kestrel::values {
// Rects in test messages.
inline void PrintTo(const IntRect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace kestrel::values

namespace kestrel::graphics::testing {

class ImageValueTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

  private:
    int32_t liveAtStart_ = 0;
};

// What a method call gave: whether it was handled, and the result Datum, which
// starts as the string "untouched" so that a method that leaves it is seen.
struct CallResult {
    bool handled = false;
    values::Datum value;
    bool untouched() const;
};
CallResult callMethod(const values::Datum& target, int32_t methodId, std::vector<values::Datum> args);

// A property list of the array kind with symbol keys.
values::Datum propList(std::initializer_list<std::pair<int32_t, values::Datum>> pairs);
values::Datum list(std::vector<values::Datum> items);

// A new image value owning a new image (createImage must succeed).
values::Datum newImageValue(int32_t width, int32_t height, int32_t format, int32_t alphaFlag = 0,
                            int32_t paletteId = 0);
// The picture of an image value or image object (must exist).
Image& pictureOf(const values::Datum& value);

// An owner standing for a member (type code member) or the movie: it counts
// how often its `modified` property is set.
class FakeOwner final : public values::ObjectBase {
  public:
    explicit FakeOwner(int32_t typeCode) : ObjectBase(typeCode) {}
    values::String toString() override;
    ObjectBase* duplicate() override;
    bool setProp(int32_t propId, const values::Datum& value) override;
    int modifiedCount = 0;
};
values::Datum fakeOwner(int32_t typeCode);

// Installs a listener that records every change it is told about; the default
// listener comes back when it goes.
class ChangeLog {
  public:
    ChangeLog();
    ~ChangeLog();
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;
    std::vector<values::IntRect> rects;
    std::vector<int32_t> ownerTypes;
};

// The picture as text, one line per row: each raw value by its letter in
// `legend`, '?' for values not in it.
std::string art(const Image& image, const std::map<uint32_t, char>& legend);
// The same for a picture given as lines.
std::string lines(std::initializer_list<const char*> rows);

} // namespace kestrel::graphics::testing
