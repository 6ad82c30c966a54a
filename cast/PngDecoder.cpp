// PNG pictures through libpng's simplified reader, written bottom-up straight
// into a 24-bit image; transparency is composed over white.
#include <png.h>

#include <cstring>

#include "cast/ImageDecoder.h"

namespace kestrel::cast {

std::unique_ptr<graphics::Image> decodePng(std::span<const std::uint8_t> bytes, std::string* reason) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    auto fail = [&](const char* why) -> std::unique_ptr<graphics::Image> {
        if (reason != nullptr)
            *reason = std::string(why) + (png.message[0] != '\0' ? std::string(": ") + png.message : "");
        png_image_free(&png);
        return nullptr;
    };
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) return fail("PNG header");
    if (png.width > kMaxDecodedSide || png.height > kMaxDecodedSide)
        return fail("picture larger than 4096 pixels on a side");
    png.format = PNG_FORMAT_BGR;
    auto image = graphics::createImage(static_cast<int32_t>(png.width), static_cast<int32_t>(png.height), 24, 0, 0);
    if (image == nullptr || !image->hasPixels()) return fail("out of memory");
    const png_color white{255, 255, 255};
    // A negative stride: the first row in memory is the bottom one.
    if (png_image_finish_read(&png, &white, image->pixels(), -image->stride(), nullptr) == 0) return fail("PNG data");
    return image;
}

} // namespace kestrel::cast
