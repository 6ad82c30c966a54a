#pragma once
// Whole-image operations behind the image methods: copies of an image or of a
// part of it, trimming white borders, reading and setting the alpha channel,
// and byte-wise comparison. They work on raw pixels of every format and never
// touch memory outside an image; a copy is null when memory runs out.
#include <cstdint>
#include <memory>

#include "graphics/Image.h"
#include "values/Geometry.h"

namespace kestrel::graphics {

// `rect` intersected with the image's bounds: its edges clamped to the image,
// the right and bottom edges never before the left and top ones (an inverted
// rect, or one that misses the image, gives no width or no height).
values::IntRect clipToImage(const Image& image, const values::IntRect& rect);

// An image of width x height, zeroed, in the format of `like` with the same
// palette, alpha flag and useAlpha.
std::unique_ptr<Image> makeImageLike(const Image& like, int32_t width, int32_t height);

// The part of the image inside `rect` (clipped to the image) with its raw
// pixels copied exactly; the whole image is copied in one block, padding and
// all. A clipped rect without width or height gives an image without pixels
// of that size.
std::unique_ptr<Image> cropImage(const Image& image, const values::IntRect& rect);

// A full copy.
std::unique_ptr<Image> duplicateImage(const Image& image);

// The raw value that counts as white, compared with the low 24 bits of a raw
// pixel: 0xFFFF for 5-6-5, 0x7FFF for 5-5-5, 1 for 1 bit, 15 for 4 bits, 255
// for 8 bits, 0xFFFFFF otherwise (2-bit pixels read as 0, so never white).
uint32_t whiteRawValue(int32_t format);
bool isWhitePixel(const Image& image, int32_t x, int32_t y);

// The smallest rect holding every pixel that is not white; a side with no such
// pixel keeps the image's own edge (an all-white image gives its bounds).
values::IntRect trimmedRect(const Image& image);

// For a 32-bit image: an 8-bit image of the same size in the grayscale palette
// whose raw value is 255 - alpha. Null for other depths.
std::unique_ptr<Image> extractAlpha(const Image& image);

// A 32-bit image takes 255 - the raw value of the 8-bit `levels` at the same
// position as each pixel's alpha (positions outside `levels` read 0). False,
// and nothing changes, unless the depths are 32 and 8.
bool setAlphaFromImage(Image& image, const Image& levels);

// Every pixel of a 32-bit image gets `alpha`; false for other depths.
bool setAlphaEverywhere(Image& image, uint8_t alpha);

// The value a raw pixel value reads back as once stored in the format: only
// the bits the format keeps (24 bits: with 0xFF in the top byte).
uint32_t storableValue(int32_t format, uint32_t raw);

// Same width, height and format, and every byte of every row (padding
// included) equal.
bool sameImageBytes(const Image& a, const Image& b);

} // namespace kestrel::graphics
