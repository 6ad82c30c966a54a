#pragma once
// ImageValue: the image value that scripts hold (type code sym::kImage). It
// refers to something that has a picture, resolved on every use: an image
// object (ImageObject.h), a member, or the movie. A member or the movie is
// asked for its intImage property each time, which loads a member's picture
// and gives the movie's stage image. Shared, not copied: duplicate adds a
// reference. From the object pool.
#include <cstdint>
#include <memory>

#include "graphics/Image.h"
#include "values/Datum.h"
#include "values/ObjectBase.h"
#include "values/ObjectPool.h"

namespace kestrel::graphics {

class ImageObject;

class ImageValue final : public values::ObjectBase, public values::PoolAllocated {
  public:
    // `source`: an image object, a member, the movie, or void (a value
    // without an image).
    explicit ImageValue(values::Datum source);

    // "<image:%x>" with the source's address.
    values::String toString() override;
    // This value, with one more reference.
    ObjectBase* duplicate() override;
    // kIncomparable unless `other` is an image value; then the two resolved
    // image objects compare (kIncomparable when either has no picture).
    int compare(const values::Datum& other, int mode) override;
    // Forwarded to the resolved image object; not handled without a picture.
    bool call(int32_t methodId, int argc, values::Datum& result, values::Datum* const* args, bool flag) override;
    // intImage: the resolved image object; anything else is the resolved
    // object's property (ilk is #image even without a picture).
    values::Datum getProp(int32_t propId) override;
    bool setProp(int32_t propId, const values::Datum& value) override;

    // The image object the source gives now, or void.
    values::Datum resolve() const;
    const values::Datum& source() const { return source_; }
    // The source's type code (void for a value without an image).
    int32_t sourceType() const { return sourceType_; }

  private:
    const void* sourceAddress_;
    int32_t sourceType_;
    values::Datum source_;
};
static_assert(values::fitsPoolSlot<ImageValue>);

// A new image value for `source`.
values::Datum makeImageValue(values::Datum source);
// A new image value whose source is a new image object owning `image`; a
// value without an image when `image` is null.
values::Datum makeImageValue(std::unique_ptr<Image> image);

// The image object a value denotes: an image object itself, or what an image
// value resolves to; void for anything else.
values::Datum resolveImageObject(const values::Datum& value);

// The picture a value denotes, or null. It stays valid while the value lives
// and, for a member's picture, only while the member keeps it: code that
// allocates while it reads the picture holds resolveImageObject(value) instead,
// whose image object keeps the picture lent.
Image* imageOf(const values::Datum& value);

} // namespace kestrel::graphics
