#include "cast/BitmapMember.h"

#include "cast/DownloadTable.h"
#include "cast/GeometryValues.h"
#include "cast/ImageLoading.h"
#include "cast/PictureOps.h"
#include "graphics/ImageObject.h"
#include "graphics/ImageValue.h"
#include "graphics/Matte.h"
#include "graphics/PixelCopier.h"
#include "graphics/PixelFormat.h"

namespace kestrel::cast {

namespace sym = values::sym;
using graphics::Image;

namespace {

constexpr int32_t kInkAlphaFromMask = 52;

bool use565() {
    const CastHost* host = castHost();
    return host == nullptr || host->use565();
}

// What an image object that lends a member's picture holds: the picture
// itself (it outlives an unload or a new picture of the member) and the
// member, kept from the purge while a script can read the picture.
struct PictureLoan {
    PictureLoan(Member& member, std::shared_ptr<Image> lent)
        : holder(&member, values::shareRef), inUse(&member), picture(std::move(lent)) {}
    Datum holder;
    MemberInUse inUse;
    std::shared_ptr<Image> picture;
};

} // namespace

BitmapMember::BitmapMember(int32_t number, int32_t castLib, int32_t width, int32_t height, int32_t depth, int32_t regX,
                           int32_t regY, bool useAlpha, int32_t matteAlphaThreshold, const String& name,
                           const String& fileName, uint32_t offset, uint32_t packedSize, int32_t unpackedSize,
                           uint32_t alphaPackedSize, int32_t alphaUnpackedSize, bool useImageDecoder)
    : Member(number, castLib, name), depth_(depth), width_(width), height_(height), regX_(regX), regY_(regY),
      useAlpha_(useAlpha), matteAlphaThreshold_(matteAlphaThreshold), fileName_(fileName), offset_(offset),
      packedSize_(packedSize), unpackedSize_(unpackedSize), alphaPackedSize_(alphaPackedSize),
      alphaUnpackedSize_(alphaUnpackedSize), useImageDecoder_(useImageDecoder) {
    type_ = sym::kBitmap;
}

BitmapMember::~BitmapMember() = default;

Datum BitmapMember::createSprite(const Datum& spanHolder) { return spriteOfKind(SpriteKind::Bitmap, spanHolder); }

std::unique_ptr<Image> BitmapMember::applyAlphaBlock(std::unique_ptr<Image> main) {
    // The alpha block follows the picture block directly.
    const uint64_t alphaOffset = uint64_t{offset_} + packedSize_;
    std::unique_ptr<Image> alpha;
    if (alphaOffset <= UINT32_MAX)
        alpha = imageFromContainer(static_cast<uint32_t>(alphaOffset), alphaPackedSize_, alphaUnpackedSize_, false);

    graphics::CopyParams params;
    params.dstRect = main->bounds();
    params.srcRect = main->bounds();
    if (depth_ == 32 && useAlpha_) {
        if (main->depth() == 32) {
            if (alpha != nullptr) setAlphaFromImage(*main, *alpha);
            return main;
        }
        // Alpha levels come from an 8-bit mask; a 1-bit mask's hidden pixels
        // become transparent and its shown pixels opaque.
        std::unique_ptr<Image> levels = alpha != nullptr && alpha->depth() == 1 ? widenMask(*alpha) : std::move(alpha);
        auto combined = graphics::createImage(main->width(), main->height(), graphics::kFormat32, 1, 0);
        if (combined == nullptr) return main;
        params.ink = kInkAlphaFromMask;
        params.maskImage = levels.get();
        graphics::copyPixels(*combined, main.get(), params);
        return combined;
    }
    auto combined = graphics::createImage(main->width(), main->height(), memberFormat(depth_, use565()), 0, 0);
    if (combined == nullptr) return main;
    // Where the mask hides the picture, white shows.
    fillImage(*combined, 0xFFFFFF);
    params.maskImage = alpha.get();
    graphics::copyPixels(*combined, main.get(), params);
    return combined;
}

std::unique_ptr<Image> BitmapMember::loadFromContainer() {
    std::unique_ptr<Image> main = imageFromContainer(offset_, packedSize_, unpackedSize_, useImageDecoder_);
    if (main == nullptr || alphaPackedSize_ == 0) return main;
    return applyAlphaBlock(std::move(main));
}

bool BitmapMember::load() {
    if (loaded_) return true;
    std::unique_ptr<Image> picture;
    if (fileName_.isEmpty()) {
        picture = loadFromContainer();
    } else if (String::offsetOf(fileName_.view(), "http://") != 0) {
        const std::span<const std::uint8_t> bytes = finishedDownload(fileName_.view());
        if (!bytes.empty()) picture = decodeImage(bytes, String::offsetOf(fileName_.view(), ".bmp") == 0);
    } else {
        picture = loadImageFile(fileName_.view());
    }
    if (picture == nullptr) return false;
    // Pictures meant for a 16-bit stage are converted once, here, while the
    // member is not yet loaded: the conversion's allocation may purge members,
    // and a loaded member could be purged in the middle of its own load.
    if (depth_ == 16 && picture->depth() > 16) {
        if (auto converted = convertImage(*picture, memberFormat(16, use565()))) picture = std::move(converted);
    }
    image_ = std::move(picture);
    prepared_.clear();
    loaded_ = true;
    depth_ = image_->depth();
    width_ = image_->width();
    height_ = image_->height();
    image_->setUseAlpha(useAlpha_);
    return true;
}

bool BitmapMember::unload(bool force) {
    if (!loaded_ || (modified_ && !force)) return true;
    image_.reset();
    matte_.reset();
    prepared_.clear();
    loaded_ = false;
    return true;
}

int64_t BitmapMember::memorySize() {
    int64_t size = sizeof(BitmapMember);
    if (image_ != nullptr) size += int64_t{image_->depth()} * width_ * height_ / 8 + int64_t{sizeof(Image)};
    if (matte_ != nullptr) size += int64_t{width_} * height_ / 8 + int64_t{sizeof(Image)};
    return size;
}

Image* BitmapMember::getImageForSprite() {
    touchMember(*this);
    return loaded_ ? image_.get() : nullptr;
}

Image* BitmapMember::getMatte() {
    if (matte_ != nullptr) return matte_.get();
    if (image_ == nullptr) return nullptr;
    // Making the matte may purge members; this one's picture is read meanwhile.
    const MemberInUse reading(this);
    matte_ = graphics::createMatte(*image_, matteAlphaThreshold_);
    return matte_.get();
}

bool BitmapMember::replaceImage(const Image& picture) {
    std::unique_ptr<Image> copy = duplicateImage(picture);
    if (copy == nullptr) return false;
    image_ = std::move(copy);
    depth_ = image_->depth();
    useAlpha_ = image_->useAlpha();
    fileName_ = String();
    width_ = image_->width();
    height_ = image_->height();
    regX_ = width_ / 2;
    regY_ = height_ / 2;
    matte_.reset();
    prepared_.clear();
    modified_ = true;
    loaded_ = true;
    return true;
}

void BitmapMember::setFileName(const String& fileName) {
    fileName_ = fileName;
    image_.reset();
    matte_.reset();
    prepared_.clear();
    modified_ = false;
    loaded_ = false;
    load();
    regX_ = width_ / 2;
    regY_ = height_ / 2;
}

Datum BitmapMember::getProp(int32_t propId) {
    switch (propId) {
    case sym::kDepth:
        return Datum(depth_);
    case sym::kUseAlpha:
        if (image_ == nullptr) return Datum();
        return Datum(image_->useAlpha() ? 1 : 0);
    case sym::kRegPoint:
        return pointValue(regX_, regY_);
    case sym::kFilename:
        return Datum(fileName_);
    case sym::kImage:
        // A value that asks this member for its picture on every use.
        touchMember(*this);
        load();
        return graphics::makeImageValue(Datum(this, values::shareRef));
    case sym::kIntImage:
        touchMember(*this);
        load();
        if (image_ == nullptr) return Datum();
        return graphics::borrowImage(*image_, Datum(this, values::shareRef),
                                     std::make_shared<PictureLoan>(*this, image_));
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

bool BitmapMember::setProp(int32_t propId, const Datum& value) {
    switch (propId) {
    case sym::kImage:
        if (value.typeCode() == sym::kImage) {
            // Held while it is copied: the picture may exist only as long as
            // the image object, which also keeps a member's picture lent.
            const Datum source = graphics::resolveImageObject(value);
            if (const graphics::ImageObject* picture = graphics::asImageObject(source)) replaceImage(picture->image());
        }
        break;
    case sym::kUseAlpha:
        useAlpha_ = value.toInteger() != 0;
        if (image_ != nullptr && value.isInteger()) image_->setUseAlpha(useAlpha_);
        break;
    case sym::kRegPoint:
        if (const auto point = pointOf(value)) {
            regX_ = point->h;
            regY_ = point->v;
        }
        break;
    case sym::kFilename:
        if (value.typeCode() == sym::kString) setFileName(*static_cast<String*>(value.object()));
        break;
    case sym::kModified:
        // Set when a script changed the picture's pixels: its prepared form is stale.
        prepared_.clear();
        return Member::setProp(propId, value);
    default:
        return Member::setProp(propId, value);
    }
    refreshSprites();
    return true;
}

} // namespace kestrel::cast
