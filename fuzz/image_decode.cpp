// Fuzzes the picture decoder (JPEG, PNG and GIF through libjpeg-turbo, libpng
// and giflib): the format is told from the first bytes, as for a member whose
// block goes through the decoder; the first byte of the input also sends the
// rest to each format's own decoder, so that every decoder sees bytes of any
// other format too. A decoded picture is read back at every row's ends, so
// that the sanitizer sees any image that claims more than it holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "cast/ImageDecoder.h"
#include "graphics/Image.h"

namespace {

using kestrel::graphics::Image;

uint32_t readBack(const std::unique_ptr<Image>& image) {
    if (image == nullptr || !image->hasPixels()) return 0;
    uint32_t sum = 0;
    for (int32_t y = 0; y < image->height(); ++y)
        sum += kestrel::graphics::colourAt(*image, image->width() - 1, y) + image->row(y)[0];
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    uint32_t sum = readBack(kestrel::cast::decodePicture(bytes));
    if (size > 0) {
        const std::span<const uint8_t> rest = bytes.subspan(1);
        switch (data[0] % 3) {
        case 0:
            sum += readBack(kestrel::cast::decodeJpeg(rest));
            break;
        case 1:
            sum += readBack(kestrel::cast::decodePng(rest));
            break;
        default:
            sum += readBack(kestrel::cast::decodeGif(rest));
            break;
        }
    }
    return static_cast<int>(sum & 0);
}
