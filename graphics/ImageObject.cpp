/*
 * Presents an Image to scripts as a reference-counted object with properties and methods. Work on
 * the picture goes through image_, whether the object owns the picture or borrows it; owned_ is
 * filled only in the first case. Method calls are handed to callImageMethod, which comes back
 * through changed() when pixels were altered. That is where the lock is honoured and the current
 * owner, which setProp can replace, is told.
 */
#include "graphics/ImageObject.h"

#include <cstdint>

#include "graphics/ImageMethods.h"
#include "graphics/ImageOperations.h"
#include "graphics/ImageOwner.h"
#include "values/RectObject.h"
#include "values/String.h"
#include "values/SymbolIds.h"
#include "values/SymbolObject.h"

namespace kestrel::graphics {

namespace sym = values::sym;
using values::Datum;

// image_ is read from owned_, not from the parameter, which is already moved from. This relies on
// owned_ being declared before image_ in the class.
ImageObject::ImageObject(std::unique_ptr<Image> image, Datum owner)
    : ObjectBase(sym::kIntImage), owned_(std::move(image)), image_(owned_.get()), owner_(std::move(owner)) {}

// owned_ stays null, so destroying this object leaves the picture alone. Without a keepAlive the
// lender must make the picture outlive this object.
ImageObject::ImageObject(Image& image, Datum owner, std::shared_ptr<const void> keepAlive)
    : ObjectBase(sym::kIntImage), image_(&image), owner_(std::move(owner)), keepAlive_(std::move(keepAlive)) {}

ImageObject::~ImageObject() = default;

values::String ImageObject::toString() {
    values::String text;
    text.format("<internal image:%llx>", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(image_)));
    return text;
}

values::ObjectBase* ImageObject::duplicate() {
    std::unique_ptr<Image> copy = duplicateImage(*image_);
    // The second attempt asks for no pixels at all, so it can succeed where memory for the full
    // copy was lacking.
    if (copy == nullptr) copy = makeImageLike(*image_, 0, 0);
    if (copy == nullptr) {
        // An image without pixels is only refused for negative sizes.
        ObjectBase* nothing = Datum().object();
        // Gives the caller a reference of its own, to match the one a new ImageObject starts with.
        nothing->addRef();
        return nothing;
    }
    return new ImageObject(std::move(copy), Datum());
}

int ImageObject::compare(const Datum& other, int) {
    const ImageObject* that = asImageObject(other);
    if (that == nullptr) return kIncomparable;
    // Settles the common case without touching pixels. Different pictures are never ordered, only
    // found equal or incomparable.
    if (that->image_ == image_) return 0;
    return sameImageBytes(*image_, *that->image_) ? 0 : kIncomparable;
}

bool ImageObject::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool) {
    return callImageMethod(*this, methodId, argc, result, args);
}

Datum ImageObject::getProp(int32_t propId) {
    switch (propId) {
    case sym::kWidth:
        return Datum(image_->width());
    case sym::kHeight:
        return Datum(image_->height());
    case sym::kRect:
        return values::makeRect(image_->bounds());
    case sym::kIlk:
        return values::symbolValue(sym::kImage);
    case sym::kDepth:
        return Datum(image_->depth());
    case sym::kUseAlpha:
        return Datum(image_->useAlpha() ? 1 : 0);
    case sym::kStart:
        // Scripts get a 32-bit number; only its low bits fit.
        return Datum(static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image_->topRow()))));
    case sym::kRowOffset:
        return Datum(image_->rowStep());
    default:
        return Datum();
    }
}

bool ImageObject::setProp(int32_t propId, const Datum& value) {
    switch (propId) {
    case sym::kMovie:
        owner_ = value;
        return true;
    case sym::kUseAlpha:
        if (image_->depth() != 32 || !value.isInteger()) return false;
        image_->setUseAlpha(value.toInteger() != 0);
        return true;
    default:
        return false;
    }
}

void ImageObject::changed(const values::IntRect& rect) {
    // Changes made under the lock are dropped, not queued; unlock makes up for them with one
    // report of the whole image.
    if (image_->locked()) return;
    notifyImageOwner(owner_, clipToImage(*image_, rect));
}

// Passing null through as void lets callers hand over the result of a failed creation directly.
// adoptRef takes over the new object's first reference, so no extra one is left behind.
Datum makeImageObject(std::unique_ptr<Image> image, Datum owner) {
    if (image == nullptr) return Datum();
    return Datum(new ImageObject(std::move(image), std::move(owner)), values::adoptRef);
}

Datum borrowImage(Image& image, Datum owner, std::shared_ptr<const void> keepAlive) {
    return Datum(new ImageObject(image, std::move(owner), std::move(keepAlive)), values::adoptRef);
}

// A wrapped image value has the type code kImage and gives null here, so it must be resolved
// first.
ImageObject* asImageObject(const Datum& value) {
    return value.typeCode() == sym::kIntImage ? dynamic_cast<ImageObject*>(value.object()) : nullptr;
}

} // namespace kestrel::graphics
