/*
 * Makes images from other images and works on their pixels: cropping, trimming, alpha levels and
 * comparison. Copies go through cropImage, which clips the rectangle, has makeImageLike create an
 * image of the same format and palette, and then moves the pixels in one block or row by row. A
 * failed creation travels up as a null pointer, which callers must expect. The alpha functions
 * work on 32-bit images only and refuse other depths before touching a pixel.
 */
#include "graphics/ImageOperations.h"

#include <algorithm>
#include <cstring>

#include "graphics/PaletteSet.h"
#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

// Pixels narrower than a byte: the leftmost pixel sits in the byte's top bits.
uint32_t readPackedPixel(const uint8_t* row, int32_t x, int32_t depth) {
    const int32_t perByte = 8 / depth;
    // With depth 1, x = 10 lies in byte 1 as its third pixel, so the shift is 8 - 1 * (2 + 1) = 5.
    // With depth 4, x = 3 gives byte 1 and shift 0, the low half.
    const int32_t shift = 8 - depth * (x % perByte + 1);
    return (uint32_t{row[x / perByte]} >> shift) & ((1u << depth) - 1);
}

void writePackedPixel(uint8_t* row, int32_t x, int32_t depth, uint32_t value) {
    const int32_t perByte = 8 / depth;
    const int32_t shift = 8 - depth * (x % perByte + 1);
    const uint32_t mask = ((1u << depth) - 1) << shift;
    uint8_t& byte = row[x / perByte];
    // Keeps the neighbours that share the byte and cuts off value bits that would spill into them.
    // With depth 2 and x = 1, the shift is 4 and the mask 0x30.
    byte = static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

// Copies the pixels of `area` (inside `source`) to (0, 0) of `target`, whose
// format is the source's and which is at least as large as the area.
void copyArea(const Image& source, const values::IntRect& area, Image& target) {
    const int32_t depth = source.depth();
    const auto width = static_cast<int32_t>(area.width());
    for (int32_t y = 0; y < static_cast<int32_t>(area.height()); ++y) {
        const uint8_t* from = source.row(area.top + y);
        uint8_t* to = target.row(y);
        // Whole-byte pixels can be copied a row at a time. Packed pixels go one by one, because
        // area.left may fall inside a byte while the target starts at a byte's top bits.
        if (depth >= 8) {
            const int32_t bytesPerPixel = depth / 8;
            std::memcpy(to, from + ptrdiff_t{area.left} * bytesPerPixel,
                        static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel));
        } else {
            for (int32_t x = 0; x < width; ++x)
                writePackedPixel(to, x, depth, readPackedPixel(from, area.left + x, depth));
        }
    }
}

} // namespace

// The far edges are clamped from left and top instead of 0, so the result never has a negative
// size. In a 100 by 50 image, {-10, 20, 30, 80} becomes {0, 20, 30, 50}; a rectangle wholly to the
// right, or one with right before left, ends up with zero width.
values::IntRect clipToImage(const Image& image, const values::IntRect& rect) {
    const int32_t left = std::clamp(rect.left, 0, image.width());
    const int32_t top = std::clamp(rect.top, 0, image.height());
    return {left, top, std::clamp(rect.right, left, image.width()), std::clamp(rect.bottom, top, image.height())};
}

std::unique_ptr<Image> makeImageLike(const Image& like, int32_t width, int32_t height) {
    std::unique_ptr<Image> image;
    // Compares addresses: the id is usable only if looking it up leads back to the very palette
    // the image uses.
    if (isPaletteFormat(like.format()) && &paletteById(like.paletteId()) != &like.palette()) {
        // A palette found by its colours has no id to make an image with.
        const int64_t stride = strideFor(width, like.depth());
        // Computed in 64 bits so that the size limit is tested on the true product, before
        // anything is allocated.
        const int64_t bytes = stride * height;
        if (width < 0 || height < 0 || bytes > kMaxImageBytes) return nullptr;
        DibSection section;
        section.width = width;
        section.height = height;
        section.bitsPerPixel = like.depth();
        section.strideBytes = static_cast<int32_t>(stride);
        section.bits = PixelBuffer::allocateImage(static_cast<size_t>(bytes));
        // An image without area needs no buffer, so missing bits mean failure only when bytes were
        // asked for.
        if (bytes != 0 && !section.bits) return nullptr;
        section.colours = like.palette().colours();
        image = adoptDibSection(std::move(section));
    } else {
        image = createImage(width, height, like.format(), like.alphaRequested(), like.paletteId());
    }
    // The flag can be changed after an image is made, so it is copied from `like` and not left to
    // what creation chose.
    if (image != nullptr) image->setUseAlpha(like.useAlpha());
    return image;
}

std::unique_ptr<Image> cropImage(const Image& image, const values::IntRect& rect) {
    const values::IntRect area = clipToImage(image, rect);
    auto copy = makeImageLike(image, static_cast<int32_t>(area.width()), static_cast<int32_t>(area.height()));
    // An empty crop is a valid result: the copy is returned without pixels, and there is nothing
    // to move.
    if (copy == nullptr || !copy->hasPixels() || !image.hasPixels()) return copy;
    // The block copy needs equal strides, since a source with other row padding would shift each
    // row after the first. It takes the padding along, which keeps duplicates equal under
    // sameImageBytes.
    if (area == image.bounds() && copy->stride() == image.stride()) {
        std::memcpy(copy->pixels(), image.pixels(),
                    static_cast<size_t>(image.stride()) * static_cast<size_t>(image.height()));
        return copy;
    }
    copyArea(image, area, *copy);
    return copy;
}

std::unique_ptr<Image> duplicateImage(const Image& image) { return cropImage(image, image.bounds()); }

// White is judged by raw value, not by looking at the palette: for kFormat8 it is index 255,
// whatever colour the palette holds there.
uint32_t whiteRawValue(int32_t format) {
    switch (format) {
    case kFormat565:
        return 0xFFFF;
    case kFormat555:
        return 0x7FFF;
    case kFormat1:
        return 1;
    case kFormat4:
        return 15;
    case kFormat8:
        return 255;
    default:
        return 0xFFFFFF;
    }
}

bool isWhitePixel(const Image& image, int32_t x, int32_t y) {
    // The mask removes the alpha byte, so a 32-bit white pixel counts as white at any
    // transparency.
    return (getPixelRaw(image, x, y) & 0xFFFFFFu) == whiteRawValue(image.format());
}

// Searches inward from each side and stops at the first column or row with a pixel that is not
// white. A side that finds none keeps its bound, so a blank image yields its full bounds. One such
// pixel at (3, 4) gives {3, 4, 4, 5}, as right and bottom are exclusive.
values::IntRect trimmedRect(const Image& image) {
    const int32_t w = image.width(), h = image.height();
    auto columnHasInk = [&](int32_t x) {
        for (int32_t y = 0; y < h; ++y)
            if (!isWhitePixel(image, x, y)) return true;
        return false;
    };
    auto rowHasInk = [&](int32_t y) {
        for (int32_t x = 0; x < w; ++x)
            if (!isWhitePixel(image, x, y)) return true;
        return false;
    };
    values::IntRect r = image.bounds();
    for (int32_t x = 0; x < w; ++x)
        if (columnHasInk(x)) {
            r.left = x;
            break;
        }
    for (int32_t y = 0; y < h; ++y)
        if (rowHasInk(y)) {
            r.top = y;
            break;
        }
    for (int32_t x = w - 1; x >= 0; --x)
        if (columnHasInk(x)) {
            r.right = x + 1;
            break;
        }
    for (int32_t y = h - 1; y >= 0; --y)
        if (rowHasInk(y)) {
            r.bottom = y + 1;
            break;
        }
    return r;
}

// Stores each level inverted: alpha 255 becomes raw 0. As numbers are mirrored for palette images,
// a script that reads the pixel as a number gets 255 - 0 = 255, the alpha itself.
std::unique_ptr<Image> extractAlpha(const Image& image) {
    if (image.depth() != 32) return nullptr;
    auto alpha = createImage(image.width(), image.height(), kFormat8, 0, 0);
    if (alpha == nullptr) return nullptr;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            setPixelRaw(*alpha, x, y, 255 - (getPixelRaw(image, x, y) >> 24));
    return alpha;
}

// The counterpart of extractAlpha: inverting again restores the level, as 255 - (255 - 40) = 40.
// True means that the depths fit, even when the image has no pixels to set.
bool setAlphaFromImage(Image& image, const Image& levels) {
    if (image.depth() != 32 || levels.depth() != 8) return false;
    if (!image.hasPixels()) return true;
    for (int32_t y = 0; y < image.height(); ++y) {
        uint8_t* row = image.row(y);
        for (int32_t x = 0; x < image.width(); ++x)
            row[ptrdiff_t{x} * 4 + 3] = static_cast<uint8_t>(255 - getPixelRaw(levels, x, y));
    }
    return true;
}

// The level is written as given, without the inversion that setAlphaFromImage applies to levels
// read from an image.
bool setAlphaEverywhere(Image& image, uint8_t alpha) {
    if (image.depth() != 32) return false;
    if (!image.hasPixels()) return true;
    for (int32_t y = 0; y < image.height(); ++y) {
        uint8_t* row = image.row(y);
        for (int32_t x = 0; x < image.width(); ++x)
            row[ptrdiff_t{x} * 4 + 3] = alpha;
    }
    return true;
}

// Cuts a raw value down to the bits its format keeps, without rounding or limiting: for kFormat4,
// 18 becomes 2, not 15. For kFormat24 the top byte is replaced by kOpaque, so whatever the caller
// had there is lost.
uint32_t storableValue(int32_t format, uint32_t raw) {
    switch (format) {
    case kFormat1:
        return raw & 1u;
    case kFormat2:
        return raw & 3u;
    case kFormat4:
        return raw & 15u;
    case kFormat8:
        return raw & 0xFFu;
    case kFormat555:
    case kFormat565:
        return raw & 0xFFFFu;
    case kFormat24:
        return kOpaque | (raw & 0xFFFFFFu);
    default:
        return raw;
    }
}

bool sameImageBytes(const Image& a, const Image& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) return false;
    // Settles images without pixels before any row is touched: two such images are equal, and one
    // never equals an image that has pixels.
    if (!a.hasPixels() || !b.hasPixels()) return a.hasPixels() == b.hasPixels();
    // The shorter stride keeps the comparison inside both rows. It still covers padding, so equal
    // pixels with different padding bytes count as different.
    const auto rowBytes = static_cast<size_t>(std::min(a.stride(), b.stride()));
    for (int32_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), rowBytes) != 0) return false;
    return true;
}

} // namespace kestrel::graphics
