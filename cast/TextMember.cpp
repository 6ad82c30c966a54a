/*
 * Keeps text as a ready-made picture plus two colours and derives the coloured forms from it on
 * request. load() fetches the picture from the container or a file and takes over its size;
 * colouredPicture() builds a new image per call, while colourImage() is cached. Both the picture
 * and the cached fill go with unload().
 */
#include "cast/TextMember.h"

#include "cast/GeometryValues.h"
#include "cast/ImageLoading.h"
#include "cast/PictureOps.h"
#include "graphics/ImageValue.h"

namespace kestrel::cast {

namespace sym = values::sym;
using graphics::Image;

TextMember::TextMember(int32_t number, int32_t castLib, int32_t width, int32_t height, uint32_t color, uint32_t bgColor,
                       const String& name, const String& fileName, uint32_t offset, uint32_t packedSize,
                       int32_t unpackedSize)
    : Member(number, castLib, name), width_(width), height_(height), color_(color), bgColor_(bgColor),
      fileName_(fileName), offset_(offset), packedSize_(packedSize), unpackedSize_(unpackedSize) {
    type_ = sym::kText;
}

TextMember::~TextMember() = default;

Datum TextMember::createSprite(const Datum& spanHolder) { return spriteOfKind(SpriteKind::Text, spanHolder); }

bool TextMember::load() {
    if (loaded_) return true;
    std::unique_ptr<Image> picture = fileName_.isEmpty()
                                         ? imageFromContainer(offset_, packedSize_, unpackedSize_, false)
                                         : loadImageFile(fileName_.view());
    if (picture == nullptr) return false;
    picture_ = std::move(picture);
    loaded_ = true;
    // The picture's own size replaces the one given to the constructor, and width, height and rect
    // report it from then on.
    width_ = picture_->width();
    height_ = picture_->height();
    if (picture_->depth() == 32) picture_->setUseAlpha(true);
    return true;
}

// Dropping the fill together with the picture matters because a later load may bring another size.
bool TextMember::unload(bool /*force*/) {
    if (loaded_) {
        picture_.reset();
        colourImage_.reset();
        loaded_ = false;
    }
    return true;
}

int64_t TextMember::memorySize() {
    int64_t size = sizeof(TextMember);
    // Bits per pixel times the area, in bytes: 8 bits at 100 by 20 give 2000, plus the image
    // record.
    if (picture_ != nullptr) size += int64_t{picture_->depth()} * height_ * width_ / 8 + int64_t{sizeof(Image)};
    if (colourImage_ != nullptr) size += int64_t{width_} * height_ * 4 + int64_t{sizeof(Image)};
    return size;
}

Image* TextMember::colourImage() {
    // Sized from the current width and height, so call it after load(). A failed creation is not
    // remembered; the next call tries again.
    if (colourImage_ == nullptr) {
        colourImage_ = graphics::createImage(width_, height_, 32, 0, 0);
        if (colourImage_ != nullptr) fillImage(*colourImage_, color_);
    }
    return colourImage_.get();
}

std::unique_ptr<Image> TextMember::colouredPicture() {
    load();
    if (picture_ == nullptr) return nullptr;
    // Making the copy may purge members; this one's picture is read meanwhile.
    const MemberInUse reading(this);
    // A 32-bit picture carries its own colours and alpha, so the text colour is not applied.
    if (picture_->depth() == 32) return duplicateImage(*picture_);
    auto coloured = graphics::createImage(picture_->width(), picture_->height(), 32, 1, 0);
    if (coloured == nullptr) return nullptr;
    fillImage(*coloured, color_);
    // The picture serves as inverted coverage: a black pixel, 0, gets alpha 255 and shows the full
    // text colour; a white one, 255, gets 0 and vanishes.
    setAlphaFromImage(*coloured, *picture_);
    coloured->setUseAlpha(true);
    return coloured;
}

Datum TextMember::getProp(int32_t propId) {
    switch (propId) {
    case sym::kImage: {
        std::unique_ptr<Image> picture = colouredPicture();
        if (picture == nullptr) return Datum();
        return graphics::makeImageValue(std::move(picture));
    }
    case sym::kColor:
        return rgbValue(color_);
    case sym::kBgColor:
        return rgbValue(bgColor_);
    case sym::kText:
        return Datum("");
    case sym::kWidth:
        return Datum(width_);
    case sym::kHeight:
        return Datum(height_);
    case sym::kRect:
        return rectValue(0, 0, width_, height_);
    default:
        return Member::getProp(propId);
    }
}

} // namespace kestrel::cast
