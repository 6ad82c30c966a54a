/*
 * Runs the methods that scripts call on an image. callImageMethod picks a handler by symbol id;
 * the handler checks and converts its arguments with the readers of ImageArguments, then leaves
 * the pixel work to the graphics functions. False means the call was not handled, and handlers
 * return it before they change a pixel or the result. After a change they pass the touched
 * rectangle to ImageObject::changed, which clips it and tells the owner. Images given as arguments
 * are held in a local Datum for as long as a pointer into them is in use.
 */
#include "graphics/ImageMethods.h"

#include <algorithm>
#include <optional>

#include "graphics/ColourConversion.h"
#include "graphics/FloodFill.h"
#include "graphics/ImageArguments.h"
#include "graphics/ImageObject.h"
#include "graphics/ImageOperations.h"
#include "graphics/ImageValue.h"
#include "graphics/InkSymbols.h"
#include "graphics/Matte.h"
#include "graphics/PixelCopier.h"
#include "graphics/QuadLists.h"
#include "graphics/ShapeRasteriser.h"
#include "values/ColorObject.h"
#include "values/SymbolIds.h"
#include "values/SymbolObject.h"

namespace kestrel::graphics {

namespace {

namespace sym = values::sym;
using values::Datum;
using values::IntPoint;
using values::IntRect;

// The cast is unchecked, so callers must have seen the type code kSymbol first.
int32_t symbolIdOf(const Datum& value) { return static_cast<const values::SymbolObject*>(value.object())->id(); }

// Accepts both the value that wraps an image and the bare image object. Callers pass either
// through resolveImageObject before they ask for the ImageObject.
bool isImageArgument(const Datum& value) {
    return value.typeCode() == sym::kImage || value.typeCode() == sym::kIntImage;
}

std::optional<ShapeType> shapeOf(int32_t symbolId) {
    switch (symbolId) {
    case sym::kRect:
        return ShapeType::Rect;
    case sym::kRoundRect:
        return ShapeType::RoundRect;
    case sym::kOval:
        return ShapeType::Oval;
    case sym::kLine:
        return ShapeType::Line;
    default:
        return std::nullopt;
    }
}

bool crop(ImageObject& target, int argc, Datum& result, Datum* const* args) {
    IntRect rect;
    // The form must use up all the arguments: a rect followed by two numbers gives 1 against an
    // argc of 3 and is refused. Zero arguments need their own test, because the reader's 0 for "no
    // match" would equal argc.
    if (argc == 0 || readRectForm(argc, args, rect) != argc) return false;
    result = makeImageValue(cropImage(target.image(), rect));
    return true;
}

// draw outlines a shape (a line by default), fill fills one (a rect by
// default); a colour or a property list may follow the rectangle.
bool drawOrFill(ImageObject& target, bool fill, int argc, Datum* const* args) {
    Image& image = target.image();
    IntRect rect;
    const int used = readRectForm(argc, args, rect);
    // At most one option may follow the rectangle. With four numbers and a colour, used is 4, argc
    // is 5 and the option is args[4].
    if (used == 0 || argc > used + 1) return false;
    // These defaults stay in force for each property that is absent or has an unusable value. Both
    // are converted to the image's format now, because the shape functions take raw pixel values.
    uint32_t colour = colourToPixel(image.palette(), Colour::rgb(255, 255, 255), image.format());
    uint32_t background = colourToPixel(image.palette(), Colour::rgb(0, 0, 0), image.format());
    int32_t lineSize = fill ? 0 : 1;
    int32_t shape = fill ? sym::kRect : sym::kLine;
    if (argc == used + 1) {
        const Datum& option = *args[used];
        if (option.typeCode() == sym::kPropList) {
            // Properties that are unknown or of the wrong kind are passed over, so a partly bad
            // list still draws. Nothing is drawn until the whole list is read, which makes the
            // order of different properties irrelevant.
            forEachProperty(option, [&](int32_t id, const Datum& value) {
                switch (id) {
                case sym::kColor:
                    colour = pixelFromArgument(image, value).value_or(colour);
                    break;
                case sym::kBgColor:
                    // Only fillShape receives the background; for draw the value is read but has
                    // no effect.
                    background = pixelFromArgument(image, value).value_or(background);
                    break;
                case sym::kLineSize:
                    if (isNumber(value)) lineSize = value.toInteger();
                    break;
                case sym::kShapeType:
                    if (value.typeCode() == sym::kSymbol) shape = symbolIdOf(value);
                    break;
                default:
                    break;
                }
            });
        } else if (const auto pixel = pixelFromArgument(image, option)) {
            colour = *pixel;
        } else {
            return false;
        }
    }
    // Other shape symbols draw nothing.
    const std::optional<ShapeType> type = shapeOf(shape);
    if (!type) return true;
    // Both shape functions return the rectangle to report, so the owner hears of that area and not
    // of the rectangle the script gave.
    target.changed(fill ? fillShape(image, *type, rect, lineSize, colour, background)
                        : drawShape(image, *type, rect, lineSize, colour));
    return true;
}

bool floodFillMethod(ImageObject& target, int argc, Datum& result, Datum* const* args) {
    IntPoint at;
    const int used = readPosition(argc, args, at);
    // Unlike in draw and fill, the colour is required here: exactly one argument must follow the
    // position.
    if (used == 0 || argc != used + 1) return false;
    const std::optional<uint32_t> pixel = pixelFromArgument(target.image(), *args[used]);
    if (!pixel) return false;
    const bool filled = floodFill(target.image(), at.h, at.v, *pixel);
    // floodFill tells only whether it filled, not how far it spread, so the whole image is
    // reported.
    if (filled) target.changed(target.image().bounds());
    result = filled ? values::oneValue() : values::zeroValue();
    return true;
}

// Guards the raw pixel calls in getPixel and setPixel. The far edges are exclusive: a width of 10
// accepts 0 to 9, and an image without area accepts no position.
bool isInside(const Image& image, IntPoint p) {
    return p.h >= 0 && p.v >= 0 && p.h < image.width() && p.v < image.height();
}

bool getPixel(ImageObject& target, int argc, Datum& result, Datum* const* args) {
    const Image& image = target.image();
    IntPoint at;
    const int used = readPosition(argc, args, at);
    if (used == 0 || argc > used + 1) return false;
    // A position outside the image is still a handled call; it answers 0 and reads no pixel.
    if (!isInside(image, at)) {
        result = values::zeroValue();
        return true;
    }
    const uint32_t raw = getPixelRaw(image, at.h, at.v);
    // The extra argument only has to be present; its type and value are not examined. It selects
    // the number form, in which raw 255 of an 8-bit palette image reads as 0.
    if (argc > used) {
        result = Datum(pixelToNumber(image, raw));
        return true;
    }
    const Colour colour = pixelToColour(image.palette(), raw, image.format());
    result = colour.isPaletteIndex ? values::makePaletteIndex(colour.paletteIndex)
                                   : values::makeRgb(colour.red, colour.green, colour.blue);
    return true;
}

bool setPixel(ImageObject& target, int argc, Datum& result, Datum* const* args) {
    Image& image = target.image();
    IntPoint at;
    const int used = readPosition(argc, args, at);
    if (used == 0 || argc != used + 1) return false;
    // The colour is checked before the position, so an unusable colour leaves the call unhandled
    // even when the position lies outside the image.
    const std::optional<uint32_t> pixel = pixelFromArgument(image, *args[used]);
    if (!pixel) return false;
    if (!isInside(image, at)) {
        result = values::zeroValue();
        return true;
    }
    setPixelRaw(image, at.h, at.v, *pixel);
    // Right and bottom are exclusive, so one pixel at (3, 4) is reported as {3, 4, 4, 5}.
    target.changed({at.h, at.v, at.h + 1, at.v + 1});
    result = values::oneValue();
    return true;
}

bool setAlpha(ImageObject& target, const Datum& argument) {
    Image& image = target.image();
    if (isNumber(argument)) {
        // Only the low 8 bits count: 256 sets 0 and -1 sets 255. An image that is not 32-bit is
        // left alone, yet the call counts as handled.
        if (setAlphaEverywhere(image, static_cast<uint8_t>(argument.toInteger() & 0xFF)))
            target.changed(image.bounds());
        return true;
    }
    if (!isImageArgument(argument)) return false;
    // `object` points into what this Datum holds, so it has to stay in scope until the levels are
    // copied.
    const Datum levels = resolveImageObject(argument);
    const ImageObject* object = asImageObject(levels);
    // Levels of a depth other than 8 are refused by setAlphaFromImage; then nothing is reported
    // and the call still counts as handled.
    if (object != nullptr && setAlphaFromImage(image, object->image())) target.changed(image.bounds());
    return true;
}

// Reads copyPixels' property list into `params`; `maskHolder` keeps the mask
// image alive for the copy.
void readCopyProperties(const Image& image, const Datum& list, CopyParams& params, Datum& maskHolder) {
    // A value of the wrong kind leaves the field as it was. Entries are applied in list order, so
    // when blend and blendLevel are both given, the later one decides.
    forEachProperty(list, [&](int32_t id, const Datum& value) {
        switch (id) {
        case sym::kColor:
            params.foreColor = rgbFromArgument(image, value).value_or(params.foreColor);
            break;
        case sym::kBgColor:
            params.bgColor = rgbFromArgument(image, value).value_or(params.bgColor);
            break;
        case sym::kInk:
            // A number is taken as the ink without a range check, while a symbol has to be known
            // to inkForSymbol to replace the current ink.
            if (isNumber(value))
                params.ink = value.toInteger();
            else if (value.typeCode() == sym::kSymbol)
                params.ink = inkForSymbol(symbolIdOf(value)).value_or(params.ink);
            break;
        case sym::kBlendLevel:
            if (isNumber(value)) params.blend = value.toInteger();
            break;
        // Scales 100 to 255, so 50 gives 12750 / 100 = 127 after truncation. The product is formed
        // in 64 bits because a large number times 255 would overflow 32, and the clamp makes the
        // narrowing exact. Values outside 0 to 100 are not cut off here: 200 gives 510.
        case sym::kBlend:
            // A percentage.
            if (isNumber(value))
                params.blend = static_cast<int32_t>(
                    std::clamp<int64_t>(int64_t{value.toInteger()} * 255 / 100, INT32_MIN, INT32_MAX));
            break;
        case sym::kMaskOffset:
            params.maskOffset = pointOf(value).value_or(params.maskOffset);
            break;
        case sym::kMaskImage:
            if (isImageArgument(value)) {
                // The pointer in `params` does not own the mask, so holder and pointer are
                // replaced together. A second mask in the list releases the first without leaving
                // a stale pointer behind.
                maskHolder = resolveImageObject(value);
                const ImageObject* mask = asImageObject(maskHolder);
                params.maskImage = mask != nullptr ? &mask->image() : nullptr;
            }
            break;
        default:
            break;
        }
    });
}

// Takes the source image, the destination, the source rectangle and an optional property list. The
// destination is either a rectangle or a list that describes a quad, and the list is tried only
// when the argument is no rectangle.
bool copyPixelsMethod(ImageObject& target, int argc, Datum* const* args) {
    if (argc != 3 && argc != 4) return false;
    if (!isImageArgument(*args[0])) return false;
    const std::optional<IntRect> srcRect = rectOf(*args[2]);
    const std::optional<IntRect> dstRect = rectOf(*args[1]);
    const std::optional<Quad> quad = dstRect ? std::nullopt : quadFromList(*args[1]);
    if (!srcRect || (!dstRect && !quad)) return false;
    if (argc == 4 && args[3]->typeCode() != sym::kPropList) return false;

    Image& image = target.image();
    CopyParams params;
    params.srcRect = *srcRect;
    if (dstRect)
        params.dstRect = *dstRect;
    else
        params.quad = quad;
    // Declared outside the reading step so that the mask outlives the copyPixelsRoute call below.
    Datum maskHolder;
    if (argc == 4) readCopyProperties(image, *args[3], params, maskHolder);
    const Datum sourceHolder = resolveImageObject(*args[0]);
    const ImageObject* source = asImageObject(sourceHolder);
    // An image value without an image draws nothing.
    if (source == nullptr) return true;
    // A quad can be slanted, so its bounding rectangle is what the owner is told.
    if (copyPixelsRoute(image, &source->image(), params) != CopyRoute::Nothing)
        target.changed(quad ? quadBounds(*quad) : *dstRect);
    return true;
}

} // namespace

bool callImageMethod(ImageObject& target, int32_t methodId, int argc, Datum& result, Datum* const* args) {
    Image& image = target.image();
    switch (methodId) {
    case sym::kCrop:
        return crop(target, argc, result, args);
    case sym::kDuplicate:
        if (argc != 0) return false;
        result = makeImageValue(duplicateImage(image));
        return true;
    case sym::kDraw:
        return drawOrFill(target, false, argc, args);
    case sym::kFill:
        return drawOrFill(target, true, argc, args);
    case sym::kFloodFill:
        return floodFillMethod(target, argc, result, args);
    case sym::kGetPixel:
        return getPixel(target, argc, result, args);
    case sym::kSetPixel:
        return setPixel(target, argc, result, args);
    case sym::kTrimWhiteSpace: {
        if (argc != 0) return false;
        // An image with no ink at all keeps its full bounds in trimmedRect, so a blank image comes
        // back as a full copy and not as an empty one.
        std::unique_ptr<Image> trimmed = cropImage(image, trimmedRect(image));
        result = trimmed != nullptr ? makeImageValue(std::move(trimmed)) : values::zeroValue();
        return true;
    }
    case sym::kExtractAlpha: {
        if (argc != 0) return false;
        // Null comes back for images that are not 32-bit as well as for a failed creation; both
        // answer 0.
        std::unique_ptr<Image> alpha = extractAlpha(image);
        result = alpha != nullptr ? makeImageValue(std::move(alpha)) : values::zeroValue();
        return true;
    }
    case sym::kSetAlpha:
        return argc == 1 && setAlpha(target, *args[0]);
    case sym::kCopyPixels:
        return copyPixelsMethod(target, argc, args);
    case sym::kCreateMatte: {
        if (argc > 1 || (argc == 1 && !isNumber(*args[0]))) return false;
        result = makeImageValue(createMatte(image, argc == 1 ? args[0]->toInteger() : 1));
        return true;
    }
    case sym::kCreateMask:
        if (argc != 0) return false;
        // Depths 1 and 8 give a plain copy. Any other depth gives an image value that holds no
        // image, which copyPixels accepts as a source and draws nothing from.
        result =
            image.depth() == 1 || image.depth() == 8 ? makeImageValue(duplicateImage(image)) : makeImageValue(Datum());
        return true;
    case sym::kLock:
        if (argc != 0) return false;
        image.setLocked(true);
        return true;
    case sym::kUnlock:
        // The argument is not used; a call without one unlocks too.
        if (argc > 1) return false;
        // The flag must be cleared before the report, because changed() drops everything while the
        // image is locked. Changes made under the lock were not recorded, so the whole image is
        // reported.
        image.setLocked(false);
        target.changed(image.bounds());
        return true;
    default:
        return false;
    }
}

} // namespace kestrel::graphics
