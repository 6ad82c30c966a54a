/*
 * Turns screen frames into a looping GIF through giflib. open writes the header and palette;
 * addFrame reduces a frame to palette indexes, finds the rectangle that differs from canvas_ and
 * holds it as the pending image. An image can be written only when its end time is known, so
 * writePending runs from the next changed frame or from close. After a failed image write, failed_
 * makes further frames do nothing until the next open.
 */
#include "app/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/ScreenCapture.h"
#include "platform/FileOpening.h"

namespace kestrel::app {

namespace {

// 6 x 7 x 6 makes 252 colours, so indexes 252 to 255 stay free, the last for transparency.
constexpr int kRedLevels = 6;
constexpr int kGreenLevels = 7;
constexpr int kBlueLevels = 6;

// A 4 x 4 ordered dither: the threshold (0..15) of each position.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The cube level of an 8-bit channel, rounded up when the channel's position
// between two levels passes the dither threshold.
int level(uint32_t channel, int levels, int threshold) {
    // Position between levels in sixteenths. Channel 100 with 6 levels gives 31, that is level 1
    // and 15/16: threshold 0 yields level 1, the other fifteen yield 2.
    const int scaled = static_cast<int>(channel) * (levels - 1) * 16 / 255;
    return std::min(levels - 1, (scaled + threshold) / 16);
}

uint32_t channelOf(int levelIndex, int levels) { return static_cast<uint32_t>(levelIndex * 255 / (levels - 1)); }

} // namespace

uint8_t gifColourIndex(uint32_t rgb, int32_t x, int32_t y) {
    const int t = kBayer[y & 3][x & 3];
    const int r = level((rgb >> 16) & 0xFF, kRedLevels, t);
    const int g = level((rgb >> 8) & 0xFF, kGreenLevels, t);
    const int b = level(rgb & 0xFF, kBlueLevels, t);
    // Blue varies fastest, then green, then red; white is (5 * 7 + 6) * 6 + 5 = 251.
    // gifPaletteColour undoes exactly this order.
    return static_cast<uint8_t>((r * kGreenLevels + g) * kBlueLevels + b);
}

static_assert(kRedLevels * kGreenLevels * kBlueLevels <= kGifTransparentIndex);

uint32_t gifPaletteColour(uint8_t index) {
    // The unused palette entries are black.
    if (index >= kRedLevels * kGreenLevels * kBlueLevels) return 0;
    const int b = index % kBlueLevels;
    const int g = (index / kBlueLevels) % kGreenLevels;
    const int r = index / (kBlueLevels * kGreenLevels);
    return channelOf(r, kRedLevels) << 16 | channelOf(g, kGreenLevels) << 8 | channelOf(b, kBlueLevels);
}

GifWriter::~GifWriter() { close(); }

// UserData is the file_ given to EGifOpen. A short count tells giflib that the write failed.
int GifWriter::writeToFile(GifFileType* gif, const unsigned char* bytes, int count) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), file));
}

bool GifWriter::closeFile() {
    // Having no file counts as success. The pointer is cleared even when fclose fails, since the
    // stream may not be used again.
    const bool closed = file_ == nullptr || std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

bool GifWriter::open(const std::filesystem::path& file, int32_t width, int32_t height, std::string& error) {
    // Finishes a file still open, so one writer can make several in turn.
    close();
    int status = 0;
    // Opened here rather than by giflib, which would make the file private to
    // its owner and could not open every name on every system.
    file_ = platform::openFile(file, "wb");
    if (file_ == nullptr) {
        error = file.string() + ": cannot be written";
        return false;
    }
    gif_ = EGifOpen(file_, &writeToFile, &status);
    if (gif_ == nullptr) {
        closeFile();
        error = file.string() + ": " + GifErrorString(status);
        return false;
    }
    width_ = width;
    height_ = height;
    failed_ = false;
    failure_.clear();
    imagesWritten_ = 0;
    pending_ = {};
    canvas_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);

    GifColorType colours[256] = {};
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = gifPaletteColour(static_cast<uint8_t>(i));
        colours[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // Selects GIF89a, which the extension blocks need, before the header is written.
    EGifSetGifVersion(gif_, true);
    bool ok = map != nullptr && EGifPutScreenDesc(gif_, width, height, 8, 0, map) == GIF_OK;
    // giflib keeps its own copy of the map, so this one is freed whether or not the header was
    // written.
    GifFreeMapObject(map);
    // Loop for ever.
    static const GifByteType kLoop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif_) == GIF_OK;
    if (!ok) {
        error = file.string() + ": cannot be written";
        EGifCloseFile(gif_, &status);
        gif_ = nullptr;
        closeFile();
        return false;
    }
    return true;
}

void GifWriter::addFrame(const platform::FrameBuffer& screen, int64_t timeMs) {
    // Frames of another size are skipped; canvas_ and the loops below rely on the size given to
    // open.
    if (gif_ == nullptr || failed_ || screen.width != width_ || screen.height != height_) return;
    // Starts as an inverted rectangle that the first changed pixel makes valid; left >= right
    // afterwards means no change.
    int32_t left = width_, top = height_, right = 0, bottom = 0;
    std::vector<uint8_t> next(canvas_.size());
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
            next[i] = gifColourIndex(screenColour(screen, x, y), x, y);
            // The first image has nothing to be compared with and is stored whole. Until it is
            // written, pending_.present shows that it exists.
            if (imagesWritten_ == 0 && !pending_.present) continue;
            if (next[i] != canvas_[i]) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    if (imagesWritten_ == 0 && !pending_.present) {
        left = 0;
        top = 0;
        right = width_;
        bottom = height_;
    }
    if (left >= right) return; // nothing changed: the image before stays longer
    // Must come before pendingPixels_ is cleared, because it writes the previous image from there;
    // this frame's time ends that image.
    writePending(timeMs);
    pendingPixels_.clear();
    size_t unchanged = 0;
    for (int32_t y = top; y < bottom; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width_);
        for (int32_t x = left; x < right; ++x) {
            const size_t i = row + static_cast<size_t>(x);
            pendingPixels_.push_back(next[i]);
            unchanged += next[i] == canvas_[i];
        }
    }
    // Transparency pays when a good share of the rectangle stays as it was.
    const bool transparent = imagesWritten_ > 0 && unchanged * 4 >= pendingPixels_.size();
    // A rectangle of 100 pixels needs at least 25 unchanged ones. The comparison needs the old
    // canvas_, which is replaced only afterwards.
    if (transparent) {
        size_t k = 0;
        for (int32_t y = top; y < bottom; ++y) {
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width_);
            for (int32_t x = left; x < right; ++x, ++k)
                if (next[row + static_cast<size_t>(x)] == canvas_[row + static_cast<size_t>(x)])
                    pendingPixels_[k] = kGifTransparentIndex;
        }
    }
    // Keeps the real indexes, never the transparent one, so the next frame is compared with what
    // the viewer sees.
    canvas_ = std::move(next);
    pending_ = {true, left, top, right, bottom, timeMs, transparent};
}

void GifWriter::writePending(int64_t untilMs) {
    if (!pending_.present || failed_) return;
    // Delays are in hundredths of a second; measuring both ends from the
    // start keeps the rounding from adding up.
    const int64_t delay = std::clamp<int64_t>(untilMs / 10 - pending_.timeMs / 10, 0, 65535);
    // Clears older errors so that noteFailure does not report one from elsewhere.
    errno = 0;
    GraphicsControlBlock control{};
    // Leaves each image in place for the next; partial rectangles and transparent pixels depend on
    // it.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // Frames at 33, 66 and 100 ms give delays of 3 and 4, adding up to the 7 between 3 and 10.
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = pending_.transparent ? kGifTransparentIndex : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    const int32_t w = pending_.right - pending_.left;
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK &&
              EGifPutImageDesc(gif_, pending_.left, pending_.top, w, pending_.bottom - pending_.top, false, nullptr) ==
                  GIF_OK;
    for (int32_t y = 0; ok && y < pending_.bottom - pending_.top; ++y)
        ok = EGifPutLine(gif_, pendingPixels_.data() + static_cast<ptrdiff_t>(y) * w, w) == GIF_OK;
    failed_ = !ok;
    if (ok) ++imagesWritten_;
    if (!ok) noteFailure();
    pending_.present = false;
}

void GifWriter::noteFailure() {
    // Later failures usually follow from the first, so they do not replace its reason.
    if (failure_.empty()) failure_ = errno != 0 ? std::strerror(errno) : "writing failed";
}

bool GifWriter::close() {
    if (gif_ == nullptr) return !failed_;
    // The last image is shown for a tenth of a second before the loop starts again.
    writePending(pending_.timeMs + 100);
    int status = 0;
    errno = 0;
    // Writes the GIF's end through file_, so it has to come before closeFile.
    const bool closed = EGifCloseFile(gif_, &status) == GIF_OK;
    if (!closed) noteFailure();
    gif_ = nullptr;
    // The file's buffered last bytes reach the disk only now.
    errno = 0;
    const bool written = closeFile();
    if (!written) noteFailure();
    return closed && written && !failed_;
}

} // namespace kestrel::app
