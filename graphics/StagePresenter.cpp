/*
 * Copies a clipped rectangle of the stage into the frame buffer in one of three orientations.
 * presentStage checks its input, trims the rectangle to what both images hold, and picks a pixel
 * type from the display's depth. copyRect then walks the rectangle so that the stage is read along
 * its rows, and takes block copies or row widening where the pitches allow. StageReader supplies
 * single pixels for the other cases, either as raw bytes or converted through their colour.
 */
#include "graphics/StagePresenter.h"

#include <algorithm>
#include <cstring>

#include "graphics/PixelFormat.h"
#include "graphics/RowWidening.h"

namespace kestrel::graphics {

namespace {

using platform::FrameBuffer;
using platform::PixelRect;

// The display's pixel for a stage colour (0xAARRGGBB).
uint32_t displayPixel(uint32_t colour, int32_t displayFormat) {
    // Any format other than the two 16-bit ones gets the colour with its alpha byte replaced by
    // kOpaque, so the stage's own alpha never reaches the display.
    switch (displayFormat) {
    case kFormat565:
        return reduce565(colour);
    case kFormat555:
        return reduce555(colour);
    default:
        return kOpaque | (colour & 0x00FFFFFFu);
    }
}

// Reads stage pixels as the display's pixels of type `Pixel`.
template <typename Pixel> class StageReader {
  public:
    // Holds the stage by reference, so a reader must not outlive it. The formats are compared once
    // here and not for each pixel.
    StageReader(const Image& stage, int32_t displayFormat)
        : stage_(stage), displayFormat_(displayFormat), raw_(stage.format() == displayFormat) {}

    bool raw() const { return raw_; }
    Pixel at(int32_t x, int32_t y) const {
        if (raw_) {
            Pixel p;
            // memcpy reads the pixel without asking for an aligned address or breaking the
            // aliasing rules; store() writes the same way.
            std::memcpy(&p, stage_.row(y) + ptrdiff_t{x} * ptrdiff_t{sizeof(Pixel)}, sizeof p);
            return p;
        }
        return static_cast<Pixel>(displayPixel(colourAt(stage_, x, y), displayFormat_));
    }
    // The raw bytes of pixel (x, y); only when raw().
    const uint8_t* address(int32_t x, int32_t y) const {
        return stage_.row(y) + ptrdiff_t{x} * ptrdiff_t{sizeof(Pixel)};
    }

  private:
    const Image& stage_;
    int32_t displayFormat_;
    bool raw_;
};

template <typename Pixel> void store(uint8_t* at, Pixel value) { std::memcpy(at, &value, sizeof value); }

template <typename Pixel>
void copyRect(const Image& stage, int32_t orientation, const FrameBuffer& fb, const PixelRect& r) {
    const StageReader<Pixel> source(stage, fb.format);
    const auto bytes = static_cast<int32_t>(sizeof(Pixel));
    const auto dst = [&](int32_t x, int32_t y) {
        // The pitches are signed: a negative one walks backwards through memory from fb.pixels,
        // which is the address of screen pixel (0, 0).
        return fb.pixels + ptrdiff_t{x} * fb.xPitchBytes + ptrdiff_t{y} * fb.yPitchBytes;
    };
    const int32_t w = fb.width;
    const int32_t h = fb.height;

    if (orientation == -90) {
        // Each screen column, right to left, is one stage row read left to right.
        for (int32_t x = r.right - 1; x >= r.left; --x) {
            // With a width of 240, screen column 239 shows stage row 0 and column 0 shows row 239.
            const int32_t stageRow = w - 1 - x;
            for (int32_t y = r.top; y < r.bottom; ++y)
                store<Pixel>(dst(x, y), source.at(y, stageRow));
        }
    } else if (orientation == 90) {
        // Each screen column, bottom to top, is one stage row read left to
        // right; with a y pitch of minus one pixel that is one block.
        const bool contiguous = source.raw() && fb.yPitchBytes == -bytes;
        for (int32_t x = r.left; x < r.right; ++x) {
            if (contiguous) {
                // The block starts at the bottom pixel, which has the lowest address under a
                // negative y pitch. With h = 320 and rows 20 to 300, it starts at stage column 20
                // and is 280 pixels long.
                std::memcpy(dst(x, r.bottom - 1), source.address(h - r.bottom, x),
                            static_cast<size_t>((r.bottom - r.top) * bytes));
                continue;
            }
            for (int32_t y = r.bottom - 1; y >= r.top; --y)
                store<Pixel>(dst(x, y), source.at(h - 1 - y, x));
        }
    } else {
        const bool rowBlocks = source.raw() && fb.xPitchBytes == bytes;
        // A 16-bit stage on a 32-bit display widens whole rows.
        const bool widens =
            bytes == 4 && fb.xPitchBytes == 4 && (stage.format() == kFormat565 || stage.format() == kFormat555);
        for (int32_t y = r.top; y < r.bottom; ++y) {
            if (rowBlocks) {
                std::memcpy(dst(r.left, y), source.address(r.left, y), static_cast<size_t>((r.right - r.left) * bytes));
                continue;
            }
            if (widens) {
                // The stage has two bytes a pixel here although Pixel has four, so the offset
                // cannot come from sizeof(Pixel).
                const uint8_t* in = stage.row(y) + ptrdiff_t{r.left} * 2;
                if (stage.format() == kFormat565) {
                    widenRow565(in, dst(r.left, y), r.right - r.left);
                } else {
                    widenRow555(in, dst(r.left, y), r.right - r.left);
                }
                continue;
            }
            for (int32_t x = r.left; x < r.right; ++x)
                store<Pixel>(dst(x, y), source.at(x, y));
        }
    }
}

} // namespace

PixelRect presentStage(const Image& stage, int32_t orientation, const FrameBuffer& fb, const PixelRect& rect) {
    if (rect.empty() || fb.pixels == nullptr || !stage.hasPixels()) return {};
    if (fb.bitsPerPixel != 16 && fb.bitsPerPixel != 32) return {};
    if (orientation != 0 && orientation != 90 && orientation != -90) return {};

    PixelRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, fb.width),
                std::min(rect.bottom, fb.height)};
    // Only screen pixels that show a pixel of the stage are written.
    if (orientation == 0) {
        // From here on copyRect does no bounds checks; these limits keep each stage coordinate it
        // computes inside the image.
        r.right = std::min(r.right, stage.width());
        r.bottom = std::min(r.bottom, stage.height());
    } else if (orientation == -90) {
        // Stage row w - 1 - x must be below the stage's height. With a width of 240 and a stage
        // 200 high, left becomes 40, which shows row 199.
        r.left = std::max(r.left, fb.width - stage.height());
        r.bottom = std::min(r.bottom, stage.width());
    } else {
        r.right = std::min(r.right, stage.height());
        // Stage column h - 1 - y must be below the stage's width. With a height of 320 and a stage
        // 300 wide, top becomes 20, which shows column 299.
        r.top = std::max(r.top, fb.height - stage.width());
    }
    if (r.empty()) return {};

    if (fb.bitsPerPixel == 16) {
        copyRect<uint16_t>(stage, orientation, fb, r);
    } else {
        copyRect<uint32_t>(stage, orientation, fb, r);
    }
    return r;
}

} // namespace kestrel::graphics
