// Fuzzes the BMP reader: any bytes must give an image whose every row lies in
// its own memory, or null. The pixels are read back so that the sanitizer sees
// any image that claims more than it holds.
#include <cstddef>
#include <cstdint>

#include "cast/BmpReader.h"
#include "graphics/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = kestrel::cast::readBmp({data, size});
    if (image == nullptr || !image->hasPixels()) return 0;
    uint32_t sum = 0;
    for (int32_t y = 0; y < image->height(); ++y)
        sum += kestrel::graphics::colourAt(*image, image->width() - 1, y) + image->row(y)[0];
    return static_cast<int>(sum & 0);
}
