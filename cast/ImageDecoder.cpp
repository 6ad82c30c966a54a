/*
 * Recognises a picture by its leading bytes and passes it to the decoder for that format. File
 * names play no part, and the chosen decoder reports its own failures through `reason`.
 */
#include "cast/ImageDecoder.h"

namespace kestrel::cast {

PictureFormat pictureFormatOf(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return PictureFormat::Jpeg;
    // Eight bytes must be present, though only the first four are compared.
    if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return PictureFormat::Png;
    if (bytes.size() >= 6 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8')
        return PictureFormat::Gif;
    return PictureFormat::None;
}

std::unique_ptr<graphics::Image> decodePicture(std::span<const std::uint8_t> bytes, std::string* reason) {
    switch (pictureFormatOf(bytes)) {
    case PictureFormat::Jpeg:
        return decodeJpeg(bytes, reason);
    case PictureFormat::Png:
        return decodePng(bytes, reason);
    case PictureFormat::Gif:
        return decodeGif(bytes, reason);
    // Leaves the switch for the shared failure below, where `reason` is set.
    case PictureFormat::None:
        break;
    }
    if (reason != nullptr) *reason = "not a JPEG, PNG or GIF picture";
    return nullptr;
}

} // namespace kestrel::cast
