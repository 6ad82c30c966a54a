#pragma once
// PNG files of images: any image written as 8-bit RGB (RGBA for a 32-bit image
// with useAlpha), for screenshots and test pictures; and PNG files read into
// 32-bit images, for test fixtures.
#include <filesystem>
#include <memory>

#include "graphics/Image.h"

namespace kestrel::graphics {

// Writes the colours the image shows. False when the image has no pixels or the
// file cannot be written (errno says why); what was written stays.
bool writePng(const Image& image, const std::filesystem::path& path);

// A 32-bit image (useAlpha when the file has an alpha channel), or null when
// the file cannot be read or decoded.
std::unique_ptr<Image> readPng(const std::filesystem::path& path);

} // namespace kestrel::graphics
