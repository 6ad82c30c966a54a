/*
 * Makes images, either with fresh memory or around a buffer handed over, and reads and writes
 * their single pixels. Both ways of making one settle size, format and palette first and then call
 * a shared step that takes over the buffer and finds the address of row 0. The pixel functions
 * check the bounds, step to the row and pick the bits by depth or format; colourAt builds on
 * getPixelRaw and turns its result into a colour. The only shared state is the purge hook, which
 * is called when an allocation fails.
 */
#include "graphics/Image.h"

#include <cstring>

#include "graphics/PaletteSet.h"
#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

// Kept inside a function so that it is constructed on first use, even if that happens during
// start-up.
std::function<void(int64_t)>& purgeHook() {
    static std::function<void(int64_t)> hook;
    return hook;
}

// Copying the bytes avoids reading a uint8_t buffer through a pointer of another type.
uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// Fills in the fields that both ways of making an image share.
struct ImageAdopter {
    // height_ must be set before this is called. The buffer is moved in before its address is
    // taken, so pixels_ points into memory the image itself owns.
    static void place(Image& image, PixelBuffer buffer, int32_t stride) {
        image.stride_ = stride;
        image.buffer_ = std::move(buffer);
        image.pixels_ = image.buffer_.data();
        // Rows are stored bottom-up, so row 0 is the last one in memory: with height 3 and stride
        // 8 it starts at byte 16, and row(2) is back at byte 0.
        image.topRow_ = image.pixels_ == nullptr ? nullptr : image.pixels_ + ptrdiff_t{image.height_ - 1} * stride;
    }

    static std::unique_ptr<Image> make(int32_t width, int32_t height, int32_t format, int32_t alphaFlag,
                                       int32_t paletteId) {
        if (width < 0 || height < 0) return nullptr;
        auto image = std::make_unique<Image>(Image::Token{});
        image->width_ = width;
        image->height_ = height;
        image->alphaRequested_ = alphaFlag;
        switch (format) {
        case kFormat565:
            // The one format whose code differs from its depth, so the two are set apart.
            image->format_ = kFormat565, image->depth_ = 16;
            break;
        case kFormat1:
            image->format_ = image->depth_ = 1;
            // Overrides whatever palette the caller asked for.
            paletteId = kPaletteTwoColours;
            break;
        case kFormat2:
        case kFormat4:
        case kFormat8:
        case kFormat555:
        case kFormat24:
            image->format_ = image->depth_ = format;
            break;
        default:
            image->format_ = image->depth_ = 32;
            image->useAlpha_ = alphaFlag != 0;
            break;
        }
        // Direct colour formats get a palette too, so palette_ is never null in a finished image.
        image->paletteId_ = image->depth_ <= 8 ? paletteId : kPaletteGrayscale;
        image->palette_ = &paletteById(image->paletteId_);

        // Worked out in 64 bits so that a size beyond the limit can be seen: 40000 by 40000 at 32
        // bits is 6,400,000,000 bytes and is refused. Five 24-bit pixels take 15 bytes and get a
        // stride of 16.
        const int64_t stride = strideFor(width, image->depth_);
        const int64_t bytes = stride * height;
        if (bytes > kMaxImageBytes) return nullptr;
        PixelBuffer buffer;
        if (width != 0 && height != 0) {
            buffer = PixelBuffer::allocateImage(static_cast<size_t>(bytes));
            if (!buffer) {
                // depth / 4 is twice the bytes per pixel, so 100 by 100 at 32 bits asks for 80,000
                // bytes to hold 40,000. The int64_t in front keeps the whole product in 64 bits.
                if (purgeHook()) purgeHook()(int64_t{image->depth_} * height * width / 4);
                buffer = PixelBuffer::allocateImage(static_cast<size_t>(bytes));
                if (!buffer) return nullptr;
            }
        }
        place(*image, std::move(buffer), static_cast<int32_t>(stride));
        return image;
    }

    static std::unique_ptr<Image> adopt(DibSection section) {
        if (section.width < 0 || section.height < 0) return nullptr;
        auto image = std::make_unique<Image>(Image::Token{});
        image->width_ = section.width;
        image->height_ = section.height;
        switch (section.bitsPerPixel) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
            // 16 bits per pixel always becomes 5-5-5 here; no value of bitsPerPixel leads to
            // 5-6-5.
            image->format_ = image->depth_ = section.bitsPerPixel;
            break;
        default:
            image->format_ = image->depth_ = 32;
            break;
        }
        if (!section.colours.empty()) {
            image->paletteId_ = 0;
            image->palette_ = &findOrAddPalette(section.colours);
        } else {
            image->paletteId_ = image->depth_ == 1 ? kPaletteTwoColours : kPaletteGrayscale;
            image->palette_ = &paletteById(image->paletteId_);
        }
        // Returns before the buffer is checked, so strideBytes and bits play no part for an empty
        // image.
        if (section.width == 0 || section.height == 0) {
            place(*image, PixelBuffer(), static_cast<int32_t>(strideFor(section.width, image->depth_)));
            return image;
        }
        // The least a row can take, without padding: 10 pixels of 1 bit need 2 bytes. The given
        // stride may be larger, but a zero or negative one fails the test below.
        const int64_t rowBytes = (int64_t{section.width} * image->depth_ + 7) / 8;
        const int64_t stride = section.strideBytes;
        if (stride < rowBytes || stride * section.height > kMaxImageBytes) return nullptr;
        // row() does no checking, so a buffer shorter than its rows must be turned away here.
        if (static_cast<int64_t>(section.bits.size()) < stride * section.height) return nullptr;
        place(*image, std::move(section.bits), static_cast<int32_t>(stride));
        return image;
    }
};

std::unique_ptr<Image> createImage(int32_t width, int32_t height, int32_t format, int32_t alphaFlag,
                                   int32_t paletteId) {
    return ImageAdopter::make(width, height, format, alphaFlag, paletteId);
}

std::unique_ptr<Image> adoptDibSection(DibSection section) { return ImageAdopter::adopt(std::move(section)); }

// Replaces the earlier hook; an empty function switches purging off.
void setPurgeMembers(std::function<void(int64_t bytesWanted)> purge) { purgeHook() = std::move(purge); }

uint32_t getPixelRaw(const Image& image, int32_t x, int32_t y) {
    if (!image.hasPixels() || x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
    const uint8_t* row = image.row(y);
    // Chosen by depth, so both 16-bit layouts share one case. The word comes back as stored, and
    // the caller needs format() to tell its channels.
    switch (image.depth()) {
    case 1:
        return (uint32_t{row[x >> 3]} >> (7 - (x & 7))) & 1u;
    case 4:
        return (x & 1) == 0 ? uint32_t{row[x >> 1]} >> 4 : row[x >> 1] & 0x0Fu;
    case 8:
        return row[x];
    case 16:
        return load16(row + ptrdiff_t{x} * 2);
    case 24: {
        const uint8_t* p = row + ptrdiff_t{x} * 3;
        return 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    case 32:
        return load32(row + ptrdiff_t{x} * 4);
    default:
        return 0;
    }
}

bool setPixelRaw(Image& image, int32_t x, int32_t y, uint32_t value) {
    if (!image.hasPixels() || x < 0 || y < 0 || x >= image.width() || y >= image.height()) return true;
    uint8_t* row = image.row(y);
    switch (image.format()) {
    case kFormat1: {
        // Column 0 is the top bit; x = 10 changes bit 0x20 of byte 1. The other seven pixels in
        // the byte are kept.
        const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>((value & 1) != 0 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
    }
    case kFormat4: {
        uint8_t& b = row[x >> 1];
        // Two pixels share the byte, so the neighbour's half is masked and put back.
        b = (x & 1) == 0 ? static_cast<uint8_t>((b & 0x0F) | (value & 0x0F) << 4)
                         : static_cast<uint8_t>((b & 0xF0) | (value & 0x0F));
        break;
    }
    case kFormat8:
        row[x] = static_cast<uint8_t>(value);
        break;
    case kFormat555:
    case kFormat565: {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(row + ptrdiff_t{x} * 2, &v, 2);
        break;
    }
    case kFormat24: {
        uint8_t* p = row + ptrdiff_t{x} * 3;
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        break;
    }
    case kFormat32:
        std::memcpy(row + ptrdiff_t{x} * 4, &value, 4);
        break;
    default:
        break;
    }
    return true;
}

uint32_t colourAt(const Image& image, int32_t x, int32_t y) {
    if (!image.hasPixels() || x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
    const uint32_t* pal = image.palette().drawColours();
    switch (image.format()) {
    case kFormat2:
        // Read here directly because getPixelRaw gives 0 for this depth. Four pixels share a byte,
        // leftmost on top: x = 5 takes byte 1 shifted right by 4.
        return pal[(image.row(y)[x >> 2] >> (6 - 2 * (x & 3))) & 3];
    case kFormat1:
    case kFormat4:
    case kFormat8:
        return pal[getPixelRaw(image, x, y)];
    case kFormat555:
        return expand555(getPixelRaw(image, x, y));
    case kFormat565:
        return expand565(getPixelRaw(image, x, y));
    default:
        return getPixelRaw(image, x, y);
    }
}

} // namespace kestrel::graphics
