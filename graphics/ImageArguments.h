#pragma once
// Reading the arguments of the image methods. A number is an integer or float
// value (a float counts as its toInteger, rounded half away from zero).
// Colours given as numbers are raw pixel values; for palette formats scripts
// count indexes from the other end of the palette, so the raw value of n is
// (2^depth - 1) - n, and raw values read back as numbers the same way.
#include <cstdint>
#include <functional>
#include <optional>

#include "graphics/Image.h"
#include "values/Datum.h"
#include "values/Geometry.h"

namespace kestrel::graphics {

bool isNumber(const values::Datum& value);
std::optional<values::IntPoint> pointOf(const values::Datum& value);
std::optional<values::IntRect> rectOf(const values::Datum& value);

// A rect at the start of the arguments in one of its three forms: a rect; two
// points (top left, bottom right); four numbers (left, top, right, bottom).
// Answers how many arguments it took (1, 2 or 4), or 0 when none fits.
int readRectForm(int argc, values::Datum* const* args, values::IntRect& rect);

// A position: a point (1 argument) or two numbers (2). Answers how many
// arguments it took, or 0.
int readPosition(int argc, values::Datum* const* args, values::IntPoint& position);

// The raw pixel value of a colour argument for the image: a colour value
// through the image's palette and format; a number as the pixel value itself.
// Nothing for any other kind of value.
std::optional<uint32_t> pixelFromArgument(const Image& image, const values::Datum& value);

// A raw pixel value as the number scripts see.
int32_t pixelToNumber(const Image& image, uint32_t raw);

// A colour argument as 0x00RRGGBB: a colour value (palette indexes through the
// image's palette), or a number's low 24 bits. Nothing for other values.
std::optional<uint32_t> rgbFromArgument(const Image& image, const values::Datum& value);

// Calls `visit` with every pair of a property list (either kind) whose key is
// a symbol, in the list's order. False when `list` is not a property list.
bool forEachProperty(const values::Datum& list,
                     const std::function<void(int32_t symbolId, const values::Datum& value)>& visit);

} // namespace kestrel::graphics
