/*
 * Turns the loosely typed arguments of a script call into rectangles, positions, colours and
 * property pairs. The readers test a value's type code before they cast its object, and they
 * report a mismatch through an empty optional, 0 or false. The rectangle and position readers
 * return a count so that the caller can find the option that follows them. Colours take one of two
 * ways: to a raw pixel value in the image's own format, or to 24-bit RGB whatever the format.
 */
#include "graphics/ImageArguments.h"

#include "graphics/ColourConversion.h"
#include "graphics/PixelFormat.h"
#include "values/ColorObject.h"
#include "values/PointObject.h"
#include "values/PropListArray.h"
#include "values/PropListMap.h"
#include "values/RectObject.h"
#include "values/SymbolObject.h"

namespace kestrel::graphics {

namespace sym = values::sym;
using values::Datum;

namespace {

Colour colourOf(const values::ColorObject& colour) {
    return colour.isRgb() ? Colour::rgb(colour.red(), colour.green(), colour.blue()) : Colour::index(colour.index());
}

// The largest raw index of a palette format; 0 for direct formats.
uint32_t largestIndex(const Image& image) { return isPaletteFormat(image.format()) ? (1u << image.depth()) - 1 : 0; }

} // namespace

bool isNumber(const Datum& value) { return value.typeCode() == sym::kInteger || value.typeCode() == sym::kFloat; }

std::optional<values::IntPoint> pointOf(const Datum& value) {
    if (value.typeCode() != sym::kPoint) return std::nullopt;
    return static_cast<const values::PointObject*>(value.object())->intPoint();
}

std::optional<values::IntRect> rectOf(const Datum& value) {
    if (value.typeCode() != sym::kRect) return std::nullopt;
    return static_cast<const values::RectObject*>(value.object())->rect();
}

// Tries the forms in order and writes `rect` only when one fits. Arguments after the matched form
// are not looked at, so the caller must compare the count with argc to refuse extras.
int readRectForm(int argc, Datum* const* args, values::IntRect& rect) {
    if (argc >= 1) {
        if (const auto r = rectOf(*args[0])) {
            rect = *r;
            return 1;
        }
    }
    if (argc >= 2) {
        const auto topLeft = pointOf(*args[0]), bottomRight = pointOf(*args[1]);
        if (topLeft && bottomRight) {
            rect = {topLeft->h, topLeft->v, bottomRight->h, bottomRight->v};
            return 2;
        }
    }
    if (argc >= 4 && isNumber(*args[0]) && isNumber(*args[1]) && isNumber(*args[2]) && isNumber(*args[3])) {
        rect = {args[0]->toInteger(), args[1]->toInteger(), args[2]->toInteger(), args[3]->toInteger()};
        return 4;
    }
    return 0;
}

int readPosition(int argc, Datum* const* args, values::IntPoint& position) {
    if (argc >= 1) {
        if (const auto p = pointOf(*args[0])) {
            position = *p;
            return 1;
        }
    }
    if (argc >= 2 && isNumber(*args[0]) && isNumber(*args[1])) {
        position = {args[0]->toInteger(), args[1]->toInteger()};
        return 2;
    }
    return 0;
}

std::optional<uint32_t> pixelFromArgument(const Image& image, const Datum& value) {
    if (value.typeCode() == sym::kColor)
        return colourToPixel(image.palette(), colourOf(*static_cast<const values::ColorObject*>(value.object())),
                             image.format());
    if (!isNumber(value)) return std::nullopt;
    // The palette formula mirrors the index: with 8 bits, 0 becomes raw 255 and 255 becomes raw 0.
    // Direct formats take the number's bits unchanged.
    const auto n = static_cast<uint32_t>(value.toInteger());
    return isPaletteFormat(image.format()) ? largestIndex(image) - n : n;
}

// Undoes the mirroring in pixelFromArgument, as subtracting twice from the same maximum gives the
// start value: with 4 bits, raw 12 reads as 3, and 3 is stored as 12.
int32_t pixelToNumber(const Image& image, uint32_t raw) {
    return static_cast<int32_t>(isPaletteFormat(image.format()) ? largestIndex(image) - raw : raw);
}

std::optional<uint32_t> rgbFromArgument(const Image& image, const Datum& value) {
    if (value.typeCode() == sym::kColor)
        return colourToRGB(image.palette(), colourOf(*static_cast<const values::ColorObject*>(value.object()))) &
               0xFFFFFFu;
    if (!isNumber(value)) return std::nullopt;
    // Numbers are not mirrored here, even for palette images. The mask drops the top byte, so -1
    // becomes 0xFFFFFF.
    return static_cast<uint32_t>(value.toInteger()) & 0xFFFFFFu;
}

bool forEachProperty(const Datum& list, const std::function<void(int32_t symbolId, const Datum& value)>& visit) {
    if (list.typeCode() != sym::kPropList) return false;
    if (const auto* array = dynamic_cast<const values::PropListArray*>(list.object())) {
        const std::vector<Datum>&keys = array->keys(), &values = array->values();
        // Stops at the shorter of the two arrays. A key that occurs twice is visited twice, so a
        // visitor that assigns keeps the last value.
        for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
            if (keys[i].typeCode() == sym::kSymbol)
                visit(static_cast<const values::SymbolObject*>(keys[i].object())->id(), values[i]);
        return true;
    }
    if (const auto* map = dynamic_cast<const values::PropListMap*>(list.object())) {
        for (const auto& [id, value] : map->entries())
            visit(id, value);
        return true;
    }
    return false;
}

} // namespace kestrel::graphics
