#pragma once
// Turning bytes into member pictures: from memory (a container block or a
// download), from a media extent, or from an image file beside the program.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "graphics/Image.h"

namespace kestrel::cast {

// The BMP reader, or with `useDecoder` the picture decoder (JPEG, PNG, GIF),
// which is tried a second time after a purge of 1,000,000 bytes when it fails.
std::unique_ptr<graphics::Image> decodeImage(std::span<const std::uint8_t> bytes, bool useDecoder,
                                             std::string* reason = nullptr);

// The block of the extent through the host's container, decoded. Null when
// there is no block or it does not decode.
std::unique_ptr<graphics::Image> imageFromContainer(uint32_t offset, uint32_t packedSize, int32_t unpackedSize,
                                                    bool useDecoder);

// The file `name` (an absolute path, or relative to the program's folder):
// names containing ".bmp" go through the BMP reader, then ".jpg", ".png" or
// ".gif" (letters in any case) through the decoder; any other name gives null.
std::unique_ptr<graphics::Image> loadImageFile(std::string_view name, std::string* reason = nullptr);

} // namespace kestrel::cast
