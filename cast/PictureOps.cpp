/*
 * Makes and alters whole images for the cast: copies, fills, alpha, masks and format changes.
 * Functions that return an image hand a new one to the caller, or null when it could not be
 * created, and leave their source untouched. Those that work in place do nothing on an image
 * without pixels.
 */
#include "cast/PictureOps.h"

#include <cstring>

#include "graphics/PaletteSet.h"
#include "graphics/PixelCopier.h"
#include "graphics/PixelFormat.h"

namespace kestrel::cast {

using graphics::Image;

std::unique_ptr<Image> duplicateImage(const Image& image) {
    std::unique_ptr<Image> copy;
    // Widened before multiplying: a stride of 65536 with 40000 rows is 2621440000 bytes, beyond a
    // signed 32-bit number.
    const auto bytes = static_cast<std::size_t>(int64_t{image.stride()} * image.height());
    if (graphics::isPaletteFormat(image.format())) {
        // Palettes found by their colours have no id to make an image with.
        graphics::DibSection section;
        section.width = image.width();
        section.height = image.height();
        section.bitsPerPixel = image.depth();
        section.strideBytes = image.stride();
        section.bits = graphics::PixelBuffer::allocateImage(bytes);
        // An image of zero bytes may have no buffer, so a null one counts as failure only when
        // bytes were needed.
        if (bytes != 0 && !section.bits) return nullptr;
        section.colours = image.palette().colours();
        copy = graphics::adoptDibSection(std::move(section));
    } else {
        copy = graphics::createImage(image.width(), image.height(), image.format(), image.alphaRequested(),
                                     image.paletteId());
    }
    if (copy == nullptr) return nullptr;
    // Copies whole rows with their padding in one go, which relies on both images having the same
    // stride.
    if (bytes != 0 && copy->hasPixels() && image.hasPixels()) std::memcpy(copy->pixels(), image.pixels(), bytes);
    copy->setUseAlpha(image.useAlpha());
    return copy;
}

void fillImage(Image& image, uint32_t rgb) {
    if (!image.hasPixels()) return;
    // Whatever the top byte of rgb holds is dropped: 0x80FF0000 fills like 0xFF0000.
    const uint32_t colour = graphics::kOpaque | (rgb & 0xFFFFFFu);
    uint32_t raw = colour;
    switch (image.format()) {
    case graphics::kFormat565:
        raw = graphics::reduce565(colour);
        break;
    case graphics::kFormat555:
        raw = graphics::reduce555(colour);
        break;
    case graphics::kFormat24:
    case graphics::kFormat32:
        break;
    default:
        // Palette images store an index, not a colour. The search runs once, before the loops:
        // 0x336699 is looked up as 51, 102, 153.
        raw = image.palette().nearestIndex(static_cast<int32_t>((rgb >> 16) & 0xFF),
                                           static_cast<int32_t>((rgb >> 8) & 0xFF), static_cast<int32_t>(rgb & 0xFF));
        break;
    }
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            graphics::setPixelRaw(image, x, y, raw);
}

void setAlphaFromImage(Image& image, const Image& alpha) {
    if (image.depth() != 32 || alpha.depth() != 8 || !image.hasPixels()) return;
    for (int32_t y = 0; y < image.height(); ++y) {
        uint8_t* row = image.row(y);
        // The value is inverted on its way into the fourth byte: 0 becomes 255 (opaque), 200
        // becomes 55, and 255 becomes 0.
        for (int32_t x = 0; x < image.width(); ++x)
            row[4 * x + 3] = static_cast<uint8_t>(255 - graphics::getPixelRaw(alpha, x, y));
    }
}

// Tests raw pixel values and ignores the mask's palette: raw values 0, 1, 7 become 0, 255, 255.
std::unique_ptr<Image> widenMask(const Image& mask) {
    auto wide = graphics::createImage(mask.width(), mask.height(), graphics::kFormat8, 0, graphics::kPaletteGrayscale);
    if (wide == nullptr || !mask.hasPixels()) return wide;
    for (int32_t y = 0; y < mask.height(); ++y)
        for (int32_t x = 0; x < mask.width(); ++x)
            graphics::setPixelRaw(*wide, x, y, graphics::getPixelRaw(mask, x, y) != 0 ? 255u : 0u);
    return wide;
}

std::unique_ptr<Image> convertImage(const Image& image, int32_t format) {
    auto converted = graphics::createImage(image.width(), image.height(), format, 0, 0);
    if (converted == nullptr) return nullptr;
    graphics::CopyParams params;
    params.dstRect = image.bounds();
    params.srcRect = image.bounds();
    // Both rectangles are the full bounds, so pixels map one to one and only the format changes.
    graphics::copyPixels(*converted, &image, params);
    return converted;
}

int32_t memberFormat(int32_t depth, bool use565) {
    if (depth == 16) return use565 ? graphics::kFormat565 : graphics::kFormat555;
    // Other depths serve as their own format code, so 24 comes back as 24; only 16 bits has two
    // layouts to choose from.
    return depth;
}

} // namespace kestrel::cast
