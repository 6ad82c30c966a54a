#pragma once
// A text member: a picture of its text rendered beforehand (black on white,
// 8-bit grayscale, or a 32-bit picture with alpha) with the colours to draw
// it in. The text sprite draws the picture as coverage of the text colour
// over the background colour.
#include <memory>

#include "cast/Member.h"
#include "graphics/Image.h"

namespace kestrel::cast {

class TextMember final : public Member {
  public:
    // Colours are 0xRRGGBB. An empty file name takes the picture from the
    // container block (a BMP).
    TextMember(int32_t number, int32_t castLib, int32_t width, int32_t height, uint32_t color, uint32_t bgColor,
               const String& name, const String& fileName, uint32_t offset, uint32_t packedSize, int32_t unpackedSize);
    ~TextMember() override;

    // image, color, bgColor, text (always empty), width, height, rect, then
    // the common properties.
    Datum getProp(int32_t propId) override;

    Datum createSprite(const Datum& spanHolder) override;
    bool load() override;
    // Drops the picture whatever the modified flag says.
    bool unload(bool force) override;
    int64_t memorySize() override;

    // A 32-bit image of the member's size filled with the text colour, made on
    // first use and kept until unload; null when it cannot be made.
    graphics::Image* colourImage();
    // The text as a coloured 32-bit picture with alpha (the `image` property's
    // picture): a copy of a 32-bit picture, or the text colour with each
    // pixel's alpha 255 - the picture's value there. Null without a picture.
    std::unique_ptr<graphics::Image> colouredPicture();

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint32_t color() const { return color_; }
    uint32_t bgColor() const { return bgColor_; }
    graphics::Image* picture() const { return picture_.get(); }

  private:
    int32_t width_;
    int32_t height_;
    uint32_t color_;
    uint32_t bgColor_;
    std::unique_ptr<graphics::Image> picture_;
    std::unique_ptr<graphics::Image> colourImage_;
    String fileName_;
    uint32_t offset_;
    uint32_t packedSize_;
    int32_t unpackedSize_;
};

} // namespace kestrel::cast
