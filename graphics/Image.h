#pragma once
// An image surface: a pixel buffer in one of the pixel formats, with rows
// stored bottom-up (the layout of a device-independent bitmap section): the
// buffer starts with the bottom row, and moving down one row subtracts the
// stride. The pixel at (x, y) starts at topRow() + y * rowStep() + (x * depth) / 8.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "graphics/Palette.h"
#include "graphics/PixelBuffer.h"
#include "values/Geometry.h"

namespace kestrel::graphics {

class Image {
    struct Token {
        explicit Token() = default;
    };

  public:
    // Made only by createImage and adoptDibSection.
    explicit Image(Token) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int32_t format() const { return format_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t depth() const { return depth_; }
    // Bytes per row, a multiple of 4.
    int32_t stride() const { return stride_; }
    // Bytes from a row to the one below it: minus the stride.
    int32_t rowStep() const { return -stride_; }
    values::IntRect bounds() const { return {0, 0, width_, height_}; }

    // The alpha flag given at creation.
    int32_t alphaRequested() const { return alphaRequested_; }
    // Whether the alpha byte of a 32-bit image counts; always false otherwise.
    bool useAlpha() const { return useAlpha_; }
    // Ignored for images that are not 32 bits deep.
    void setUseAlpha(bool on) { useAlpha_ = on && depth_ == 32; }
    // Set on a matte that came out empty; such a mask is ignored when drawing.
    bool emptyMatte() const { return emptyMatte_; }
    void setEmptyMatte(bool on) { emptyMatte_ = on; }
    // While locked, changes are not reported to the image's owner.
    bool locked() const { return locked_; }
    void setLocked(bool on) { locked_ = on; }

    // The id the palette was chosen by (0 for a palette found by its colours).
    int32_t paletteId() const { return paletteId_; }
    // Shared, never owned; palettes live for the whole run.
    const Palette& palette() const { return *palette_; }

    // False for an image of width or height 0: it has no pixel memory.
    bool hasPixels() const { return pixels_ != nullptr; }
    // The first byte of the pixel memory (the bottom row), or null.
    uint8_t* pixels() { return pixels_; }
    const uint8_t* pixels() const { return pixels_; }
    // Row 0, or null when there are no pixels.
    uint8_t* topRow() { return topRow_; }
    const uint8_t* topRow() const { return topRow_; }
    // Row y, 0 <= y < height (not checked).
    uint8_t* row(int32_t y) { return topRow_ - ptrdiff_t{y} * stride_; }
    const uint8_t* row(int32_t y) const { return topRow_ - ptrdiff_t{y} * stride_; }

  private:
    friend struct ImageAdopter;

    int32_t format_ = 32;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t depth_ = 32;
    int32_t alphaRequested_ = 0;
    bool useAlpha_ = false;
    bool emptyMatte_ = false;
    bool locked_ = false;
    int32_t stride_ = 0;
    int32_t paletteId_ = 0;
    const Palette* palette_ = nullptr;
    PixelBuffer buffer_;
    uint8_t* pixels_ = nullptr;
    uint8_t* topRow_ = nullptr;
};

// Images above this many bytes of pixel memory are never made.
inline constexpr int64_t kMaxImageBytes = INT32_MAX;

// Bytes per row for a width and depth: rows are padded to 32 bits.
constexpr int64_t strideFor(int64_t width, int64_t depth) { return ((width * depth + 31) & ~int64_t{31}) / 8; }

// Creates an image with zeroed pixels. Format -16 is 5-6-5; 1, 2, 4, 8, 16 and
// 24 are kept; any other code makes a 32-bit image whose useAlpha is
// (alphaFlag != 0). 1-bit images use the two-colour palette; palette formats
// use paletteById(paletteId), direct formats the grayscale palette. Width or
// height 0 gives an image without pixel memory. When the memory is not
// available the purge hook is asked for twice the image's size and the
// allocation tried once more. Null when that fails too, when a size is
// negative, or when the image would exceed kMaxImageBytes.
std::unique_ptr<Image> createImage(int32_t width, int32_t height, int32_t format, int32_t alphaFlag, int32_t paletteId);

// Called with a number of bytes when image memory runs out, to release members'
// pictures (set by the cast; none by default).
void setPurgeMembers(std::function<void(int64_t bytesWanted)> purge);

// An existing pixel buffer with its description, as an image decoder hands it
// over: rows bottom-up, `strideBytes` apart.
struct DibSection {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t strideBytes = 0;
    PixelBuffer bits;
    // Palette entries 0xFFRRGGBB for palette depths; none for direct colour.
    std::span<const uint32_t> colours;
};

// Wraps the buffer without copying. The format follows the bits per pixel (1,
// 2, 4, 8, 16 as 5-5-5 and 24 as they are, anything else 32 without alpha); the
// palette is found or added from the colours (none: the palette by id -3, or
// the two colours for 1 bit). Null when the buffer is smaller than the rows it
// must hold or a size is negative; an image of width or height 0 drops it.
std::unique_ptr<Image> adoptDibSection(DibSection section);

// The raw value at (x, y): 0 outside the image. 1, 4 and 8 bits give the index;
// 16 the word; 24 gives 0xFF000000 | red << 16 | green << 8 | blue; 32 the word;
// 2 bits always 0.
uint32_t getPixelRaw(const Image& image, int32_t x, int32_t y);

// Stores the low bits of `value` at (x, y) as the format holds them (24 bits:
// blue, green and red from bits 0..23); nothing outside the image or for
// format 2. Always true.
bool setPixelRaw(Image& image, int32_t x, int32_t y, uint32_t value);

// The colour pixel (x, y) shows, as 0xAARRGGBB: palette entries (missing ones
// opaque black), 16-bit pixels widened, 24-bit with alpha 0xFF, 32-bit as
// stored. 0 outside the image.
uint32_t colourAt(const Image& image, int32_t x, int32_t y);

} // namespace kestrel::graphics
