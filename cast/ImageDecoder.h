#pragma once
// The picture decoder for JPEG, PNG and GIF files (libjpeg-turbo, libpng,
// giflib). Every picture becomes a 24-bit image of the file's size, rows
// bottom-up; PNG and GIF pixels that are transparent show white. Pictures
// wider or taller than kMaxDecodedSide are refused.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "graphics/Image.h"

namespace kestrel::cast {

inline constexpr int32_t kMaxDecodedSide = 4096;

enum class PictureFormat { None, Jpeg, Png, Gif };

// The format the first bytes name (the signatures of the three formats).
PictureFormat pictureFormatOf(std::span<const std::uint8_t> bytes);

// Tells the format from the first bytes and decodes it once. Null when the
// format is none of the three or the decoder fails; `reason` then says why.
std::unique_ptr<graphics::Image> decodePicture(std::span<const std::uint8_t> bytes, std::string* reason = nullptr);

std::unique_ptr<graphics::Image> decodeJpeg(std::span<const std::uint8_t> bytes, std::string* reason = nullptr);
std::unique_ptr<graphics::Image> decodePng(std::span<const std::uint8_t> bytes, std::string* reason = nullptr);
std::unique_ptr<graphics::Image> decodeGif(std::span<const std::uint8_t> bytes, std::string* reason = nullptr);

} // namespace kestrel::cast
