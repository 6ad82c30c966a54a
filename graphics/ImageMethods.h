#pragma once
// The image methods scripts call on an image: crop, duplicate, draw, fill,
// floodFill, getPixel, setPixel, trimWhiteSpace, extractAlpha, setAlpha,
// copyPixels, createMatte, createMask, lock and unlock. A method given the
// wrong number or kind of arguments is not handled and leaves the result as it
// was; methods never report errors. Methods that change pixels tell the
// image's owner. Internal to ImageObject.
#include <cstdint>

#include "values/Datum.h"

namespace kestrel::graphics {

class ImageObject;

// Answers whether the method was handled; its value, if it has one, goes to
// `result`.
bool callImageMethod(ImageObject& target, int32_t methodId, int argc, values::Datum& result,
                     values::Datum* const* args);

} // namespace kestrel::graphics
