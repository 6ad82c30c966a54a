/*
 * Keeps a source picture converted to a 16-bit destination layout, so that repeated unscaled draws
 * become plain memory copies. A draw first checks that it can be served, then converts the picture
 * if the kept form does not match, and for the background-transparent ink finds the runs of pixels
 * that differ from the key colour. Whole rows or those runs are then copied. Converting drops the
 * old runs, so they always belong to the current pixels.
 */
#include "graphics/PreparedPicture.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "graphics/CopyPlan.h"
#include "graphics/FastPaths.h"
#include "graphics/PixelFormat.h"

namespace kestrel::graphics {

namespace {

// n pixels; a run of up to 64 in two pieces that may overlap (they copy the
// same pixels twice), a longer one by memcpy. `out` and `in` never overlap.
inline void copyRun(uint16_t* out, const uint16_t* in, int32_t n) {
    // The size is a compile-time constant, so each memcpy has a fixed length. For n = 21 the piece
    // is 32 bytes, 16 pixels: the first copies pixels 0 to 15, the second 5 to 20.
    auto twoPieces = [&](auto bytes) {
        constexpr int32_t kPixels = decltype(bytes)::value / 2;
        std::memcpy(out, in, decltype(bytes)::value);
        if (n > kPixels) std::memcpy(out + n - kPixels, in + n - kPixels, decltype(bytes)::value);
    };
    if (n > 64) {
        std::memcpy(out, in, static_cast<size_t>(n) * 2);
    } else if (n >= 32) {
        twoPieces(std::integral_constant<size_t, 64>());
    } else if (n >= 16) {
        twoPieces(std::integral_constant<size_t, 32>());
    } else if (n >= 8) {
        twoPieces(std::integral_constant<size_t, 16>());
    } else if (n >= 4) {
        twoPieces(std::integral_constant<size_t, 8>());
    } else if (n >= 2) {
        twoPieces(std::integral_constant<size_t, 4>());
    } else if (n == 1) {
        out[0] = in[0];
    }
}

} // namespace

void PreparedPicture::clear() {
    source_ = nullptr;
    palette_ = nullptr;
    // Swapped with empty vectors: assigning {} would keep the memory.
    std::vector<uint16_t>().swap(pixels_);
    hasRuns_ = false;
    std::vector<Run>().swap(runs_);
    std::vector<uint32_t>().swap(rowRuns_);
}

int64_t PreparedPicture::memorySize() const {
    // Capacity, not size, since the vectors hold on to what they have reserved.
    return static_cast<int64_t>(pixels_.capacity() * sizeof(uint16_t) + runs_.capacity() * sizeof(Run) +
                                rowRuns_.capacity() * sizeof(uint32_t));
}

bool PreparedPicture::holds(const Image& source, int32_t destinationFormat) const {
    // Compares the picture's address, palette, layout and size, not its pixels: after a change to
    // the pixels alone this still answers true until clear() resets source_.
    return source_ == &source && palette_ == &source.palette() && format_ == destinationFormat &&
           width_ == source.width() && height_ == source.height();
}

void PreparedPicture::convert(const Image& source, int32_t destinationFormat) {
    clear();
    width_ = source.width();
    height_ = source.height();
    format_ = destinationFormat;
    pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    for (int32_t y = 0; y < height_; ++y)
        convertRun(source, source.row(y), 0, width_, destinationFormat == kFormat565,
                   pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_));
    // Set last: if the allocation above throws, source_ is still null from clear() and holds()
    // does not accept a half-made form.
    source_ = &source;
    palette_ = &source.palette();
}

// The key as the 16-bit fast path finds it: an 8-bit picture by the index
// nearest to bgColor, any other by the converted pixel equal to bgColor's.
void PreparedPicture::findRuns(const Image& source, uint32_t bgColor) {
    const bool byIndex = source.depth() == 8;
    const uint32_t keyIndex = byIndex ? nearestToColour(source.palette(), bgColor) : 0;
    const uint16_t key16 = format_ == kFormat565 ? reduce565(bgColor) : reduce555(bgColor);
    runs_.clear();
    // Row y owns the runs from rowRuns_[y] up to rowRuns_[y + 1], hence one entry more than rows.
    // A row that is all key colour has two equal entries and draws nothing.
    rowRuns_.assign(static_cast<size_t>(height_) + 1, 0);
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* indices = source.row(y);
        const uint16_t* pixels = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        auto isKey = [&](int32_t x) { return byIndex ? indices[x] == keyIndex : pixels[x] == key16; };
        for (int32_t x = 0; x < width_;) {
            if (isKey(x)) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < width_ && !isKey(x))
                ++x;
            // With key K, the row K a b K c d gives the runs {1, 2} and {4, 2}.
            runs_.push_back({start, x - start});
        }
        rowRuns_[static_cast<size_t>(y) + 1] = static_cast<uint32_t>(runs_.size());
    }
    hasRuns_ = true;
    runsBgColor_ = bgColor;
}

bool PreparedPicture::draw(const CopyPlan& plan) {
    const Image& src = *plan.src;
    Image& dst = *plan.dst;
    const bool keyed = plan.ink == kInkBackgroundTransparent;
    // False leaves the destination untouched, and the caller tries its next path. An image drawn
    // onto itself is refused because the draw would change the very pixels the kept form was made
    // from.
    if (dst.depth() != 16 || plan.blend != 255 || plan.mask != nullptr || plan.alphaWriteBack || plan.coverage ||
        !(keyed || plan.ink == kInkCopy) || &src == &dst)
        return false;
    // The same layout at ink 0 is a block copy already.
    if (!keyed && src.format() == dst.format()) return false;
    if (!holds(src, dst.format())) convert(src, dst.format());
    // Runs are kept for one key colour only; another colour scans the picture again but reuses the
    // converted pixels.
    if (keyed && (!hasRuns_ || runsBgColor_ != plan.bgColor)) findRuns(src, plan.bgColor);

    const int32_t x0 = plan.dstArea.left, y0 = plan.dstArea.top;
    const int32_t sx0 = plan.sampleArea.left, sy0 = plan.sampleArea.top;
    const int32_t width = plan.dstArea.right - x0, height = plan.dstArea.bottom - y0;
    const int32_t sx1 = sx0 + width;
    for (int32_t j = 0; j < height; ++j) {
        const int32_t sy = sy0 + j;
        const uint16_t* in = pixels_.data() + static_cast<size_t>(sy) * static_cast<size_t>(width_);
        uint16_t* out = reinterpret_cast<uint16_t*>(dst.row(y0 + j)) + x0;
        if (!keyed) {
            std::memcpy(out, in + sx0, static_cast<size_t>(width) * 2);
            continue;
        }
        const Run* run = runs_.data() + rowRuns_[static_cast<size_t>(sy)];
        const Run* end = runs_.data() + rowRuns_[static_cast<size_t>(sy) + 1];
        if (sx0 == 0 && sx1 == width_) {
            // Whole rows, the usual case: no run is cut.
            for (; run != end; ++run)
                copyRun(out + run->start, in + run->start, run->length);
            continue;
        }
        // Runs lie in ascending order, so the first one starting at or past sx1 ends the row. With
        // columns 5 to 9 wanted, run {3, 5} is cut to columns 5 to 7 and lands at out + 0, while
        // run {1, 2} gives to = 3 below from = 5 and is skipped.
        for (; run != end && run->start < sx1; ++run) {
            const int32_t from = std::max(run->start, sx0);
            const int32_t to = std::min(run->start + run->length, sx1);
            if (from < to) copyRun(out + (from - sx0), in + from, to - from);
        }
    }
    return true;
}

} // namespace kestrel::graphics
