#pragma once
// An animated GIF of the screen, for previews: one image per call, each shown
// until the next one's time. Colours are reduced to a fixed 6 x 7 x 6 colour
// cube with an ordered dither (so a pixel that does not change keeps its
// index) in one palette for the whole file; only the rectangle that changed
// since the last image is stored, its unchanged pixels transparent when enough
// of them are (long runs of one index pack well), and an image without changes
// only lengthens the one before.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Window.h"

struct GifFileType;

namespace kestrel::app {

class GifWriter {
  public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Creates the file for a screen of `width` x `height`; false (with the
    // reason in `error`) when it cannot be written.
    bool open(const std::filesystem::path& file, int32_t width, int32_t height, std::string& error);
    // Adds the screen as it is at `timeMs` (times never go back).
    void addFrame(const platform::FrameBuffer& screen, int64_t timeMs);
    // Writes the last image and closes the file; false when writing failed.
    bool close();
    // Why writing failed (the system's words, "No space left on device");
    // empty while nothing failed.
    const std::string& failure() const { return failure_; }

    bool isOpen() const { return gif_ != nullptr; }
    int64_t imagesWritten() const { return imagesWritten_; }

  private:
    struct Pending {
        bool present = false;
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        int64_t timeMs = 0;
        bool transparent = false; // unchanged pixels hold the transparent index
    };

    void writePending(int64_t untilMs);
    // Keeps the reason of the first failure, read from errno right after it.
    void noteFailure();
    // giflib's output: the bytes go to file_.
    static int writeToFile(GifFileType* gif, const unsigned char* bytes, int count);
    // Closes file_; false when its last bytes could not be written.
    bool closeFile();

    std::FILE* file_ = nullptr; // giflib writes through it
    GifFileType* gif_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> canvas_; // colour indexes of the last image added
    std::vector<uint8_t> pendingPixels_;
    Pending pending_;
    int64_t imagesWritten_ = 0;
    bool failed_ = false;
    std::string failure_;
};

// The colour-cube index of a colour (0xRRGGBB) at screen pixel (x, y), and
// the cube's colour of an index.
uint8_t gifColourIndex(uint32_t rgb, int32_t x, int32_t y);
uint32_t gifPaletteColour(uint8_t index);
// The index no cube colour uses: "the image before shows through".
inline constexpr uint8_t kGifTransparentIndex = 255;

} // namespace kestrel::app
