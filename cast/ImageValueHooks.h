#pragma once
// Functions that joined members to the image classes before the members used
// graphics' ImageValue, ImageObject and createMatte directly. Members no
// longer read them; the movie still fills them, and they go once it stops.
#include <cstdint>
#include <functional>
#include <memory>

#include "graphics/Image.h"
#include "values/Datum.h"

namespace kestrel::cast {

class Member;

struct ImageValueHooks {
    // `the image of member`: a new image value that refers to the member, so
    // that image methods act on the member's picture.
    std::function<values::Datum(Member& member)> memberImage;
    // The member's picture itself as a value (intImage, for the runtime's own use).
    std::function<values::Datum(Member& member, graphics::Image& picture)> internalImage;
    // A new image value that owns `image`.
    std::function<values::Datum(std::unique_ptr<graphics::Image> image)> ownedImage;
    // The picture an image value shows, or null for any other value.
    std::function<const graphics::Image*(const values::Datum& value)> imageOf;
    // The matte of a picture for a threshold (a 1-bit image), or null.
    std::function<std::unique_ptr<graphics::Image>(const graphics::Image& image, int32_t threshold)> createMatte;
};

ImageValueHooks& imageValueHooks();

} // namespace kestrel::cast
