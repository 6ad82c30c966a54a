#include "graphics/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "graphics/PixelFormat.h"
#include "platform/FileOpening.h"

namespace kestrel::graphics {

namespace {

// png_image with its allocations released on every path.
struct PngImage {
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool writePng(const Image& image, const std::filesystem::path& path) {
    if (!image.hasPixels()) return false;
    const bool alpha = image.useAlpha();
    const size_t channels = alpha ? 4 : 3;
    const auto width = static_cast<size_t>(image.width());
    std::vector<uint8_t> rows(width * channels * static_cast<size_t>(image.height()));
    uint8_t* out = rows.data();
    for (int32_t y = 0; y < image.height(); ++y) {
        for (int32_t x = 0; x < image.width(); ++x) {
            const uint32_t c = colourAt(image, x, y);
            *out++ = static_cast<uint8_t>(c >> 16);
            *out++ = static_cast<uint8_t>(c >> 8);
            *out++ = static_cast<uint8_t>(c);
            if (alpha) *out++ = static_cast<uint8_t>(c >> 24);
        }
    }
    PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width());
    png.image.height = static_cast<png_uint_32>(image.height());
    png.image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The file is opened and closed here: libpng's own opening takes narrow
    // names, which cannot name every file on every system, and its own writer
    // removes whatever path it could not write, a device or a link included.
    std::FILE* file = platform::openFile(path, "wb");
    if (file == nullptr) return false;
    const bool written = png_image_write_to_stdio(&png.image, file, 0, rows.data(), 0, nullptr) != 0 &&
                         std::fflush(file) == 0 && std::ferror(file) == 0;
    const int reason = errno; // the failed write's, which closing may change
    const bool closed = std::fclose(file) == 0;
    if (!written) errno = reason;
    return written && closed;
}

std::unique_ptr<Image> readPng(const std::filesystem::path& path) {
    const File file(platform::openFile(path, "rb"));
    if (file == nullptr) return nullptr;
    PngImage png;
    if (png_image_begin_read_from_stdio(&png.image, file.get()) == 0) return nullptr;
    const bool alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    if (png.image.width > static_cast<png_uint_32>(INT32_MAX / 4) ||
        png.image.height > static_cast<png_uint_32>(INT32_MAX))
        return nullptr;
    auto image = createImage(static_cast<int32_t>(png.image.width), static_cast<int32_t>(png.image.height), kFormat32,
                             alpha ? 1 : 0, 0);
    if (!image || !image->hasPixels()) return nullptr;
    // 32-bit pixels are the bytes blue, green, red, alpha; the rows bottom-up.
    png.image.format = PNG_FORMAT_BGRA;
    if (png_image_finish_read(&png.image, nullptr, image->pixels(), -image->stride(), nullptr) == 0) return nullptr;
    return image;
}

} // namespace kestrel::graphics
