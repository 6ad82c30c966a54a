#pragma once
// ImageObject: a picture as a scripted value (type code sym::kIntImage). It
// either owns its Image (images that methods make, the stage) or borrows one
// that a member owns, and it carries the picture's owner: the movie for the
// stage, a member for a member's picture, void otherwise. Methods that change
// pixels tell the owner (ImageOwner.h) unless the picture is locked. Scripts
// normally reach it through an ImageValue (ImageValue.h). From the general
// heap, not the pool.
#include <cstdint>
#include <memory>

#include "graphics/Image.h"
#include "values/Datum.h"
#include "values/Geometry.h"
#include "values/ObjectBase.h"

namespace kestrel::graphics {

class ImageObject final : public values::ObjectBase {
  public:
    // Owns `image`, which must not be null.
    ImageObject(std::unique_ptr<Image> image, values::Datum owner);
    // Refers to a picture someone else owns. `keepAlive` (may be empty) is held
    // while this object lives; the lender makes it keep the picture.
    ImageObject(Image& image, values::Datum owner, std::shared_ptr<const void> keepAlive = {});
    ~ImageObject() override;

    // "<internal image:%x>" with the picture's address.
    values::String toString() override;
    // A new image object that owns a full copy, without an owner (an empty
    // image of the same format when memory runs out).
    ObjectBase* duplicate() override;
    // 0 for the same picture; otherwise kIncomparable unless `other` is an
    // image object of the same width, height and format whose rows hold the
    // same bytes, padding included.
    int compare(const values::Datum& other, int mode) override;
    // The image methods (ImageMethods.h).
    bool call(int32_t methodId, int argc, values::Datum& result, values::Datum* const* args, bool flag) override;
    // width, height, rect, ilk (#image), depth, useAlpha (1 or 0), start (the
    // low 32 bits of row 0's address, 0 without pixels), rowOffset (minus the
    // stride); anything else void.
    values::Datum getProp(int32_t propId) override;
    // movie: the value becomes the owner. useAlpha: for 32-bit images and a
    // value that isInteger, useAlpha becomes (value != 0). Nothing else.
    bool setProp(int32_t propId, const values::Datum& value) override;

    Image& image() const { return *image_; }
    const values::Datum& owner() const { return owner_; }

    // Tells the owner that the pixels in `rect` changed (clipped to the image;
    // nothing when that is empty or the picture is locked).
    void changed(const values::IntRect& rect);

  private:
    std::unique_ptr<Image> owned_;
    Image* image_;
    values::Datum owner_;
    std::shared_ptr<const void> keepAlive_;
};

// A new image object owning `image`; void when it is null.
values::Datum makeImageObject(std::unique_ptr<Image> image, values::Datum owner = values::Datum());
// A new image object borrowing a picture (a member's, with the member as owner)
// and holding `keepAlive` as long as it lives.
values::Datum borrowImage(Image& image, values::Datum owner, std::shared_ptr<const void> keepAlive = {});
// The image object a value holds, or null.
ImageObject* asImageObject(const values::Datum& value);

} // namespace kestrel::graphics
