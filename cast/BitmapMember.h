#pragma once
// A bitmap member: one picture from a container block (a BMP, or a JPEG, PNG
// or GIF through the decoder), optionally combined with the alpha mask in the
// block right after it, or from an image file, converted at load to the
// movie's 16-bit layout when the member is 16 bits deep.
#include <memory>

#include "cast/Member.h"
#include "graphics/Image.h"
#include "graphics/PreparedPicture.h"

namespace kestrel::cast {

class BitmapMember final : public Member {
  public:
    // `depth` steers the first load; the alpha block starts at offset +
    // packedSize (alphaPackedSize 0: none).
    BitmapMember(int32_t number, int32_t castLib, int32_t width, int32_t height, int32_t depth, int32_t regX,
                 int32_t regY, bool useAlpha, int32_t matteAlphaThreshold, const String& name, const String& fileName,
                 uint32_t offset, uint32_t packedSize, int32_t unpackedSize, uint32_t alphaPackedSize,
                 int32_t alphaUnpackedSize, bool useImageDecoder);
    ~BitmapMember() override;

    // depth, useAlpha, regPoint, filename, image, intImage, width, height,
    // rect, then the common properties.
    Datum getProp(int32_t propId) override;
    // image, useAlpha, regPoint and filename (each refreshes the member's
    // sprites, whatever the value), then the common properties.
    bool setProp(int32_t propId, const Datum& value) override;

    Datum createSprite(const Datum& spanHolder) override;
    bool load() override;
    bool unload(bool force) override;
    // The member and its picture and matte; the prepared picture is not
    // counted (see prepared()).
    int64_t memorySize() override;

    // The picture when loaded (never loads), recording the use; else null.
    graphics::Image* getImageForSprite();
    // The matte for the picture, made on first use; null without a picture.
    graphics::Image* getMatte();
    // Replaces the picture with a copy of `picture`, as setting `image` does.
    bool replaceImage(const graphics::Image& picture);

    int32_t depth() const { return depth_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t regX() const { return regX_; }
    int32_t regY() const { return regY_; }
    bool useAlpha() const { return useAlpha_; }
    const String& fileName() const { return fileName_; }
    graphics::Image* image() const { return image_.get(); }
    graphics::Image* matte() const { return matte_.get(); }
    // The picture in the stage's layout, kept for the sprites' draws (see
    // graphics::CopyParams::prepared); cleared whenever the picture changes.
    // Unloading frees it too: purgeMembers counts it beside memorySize().
    graphics::PreparedPicture* prepared() { return &prepared_; }

  private:
    // The container's picture, with the alpha block applied when there is one.
    std::unique_ptr<graphics::Image> loadFromContainer();
    std::unique_ptr<graphics::Image> applyAlphaBlock(std::unique_ptr<graphics::Image> main);
    void setFileName(const String& fileName);

    int32_t depth_;
    int32_t width_;
    int32_t height_;
    int32_t regX_;
    int32_t regY_;
    bool useAlpha_;
    int32_t matteAlphaThreshold_;
    // Shared with the image objects that lend it to scripts (intImage).
    std::shared_ptr<graphics::Image> image_;
    std::unique_ptr<graphics::Image> matte_;
    graphics::PreparedPicture prepared_;
    String fileName_;
    uint32_t offset_;
    uint32_t packedSize_;
    int32_t unpackedSize_;
    uint32_t alphaPackedSize_;
    int32_t alphaUnpackedSize_;
    bool useImageDecoder_;
};

} // namespace kestrel::cast
