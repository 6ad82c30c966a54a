/*
 * Passes what scripts do with an image value on to the image object its source yields at that
 * moment. Calls, property access and comparisons go through resolve and hold its result in a local
 * Datum while they use it, so the picture is never cached here. The source's address and type code
 * are fixed at construction. The free functions accept image objects as well as image values and
 * rely on the same resolve.
 */
#include "graphics/ImageValue.h"

#include <cstdint>

#include "graphics/ImageObject.h"
#include "values/String.h"
#include "values/SymbolIds.h"

namespace kestrel::graphics {

namespace sym = values::sym;
using values::Datum;

// The address and type code must be read before source is moved from, which holds because source_
// is declared last in the class.
ImageValue::ImageValue(Datum source)
    : ObjectBase(sym::kImage), sourceAddress_(source.isVoid() ? nullptr : source.object()),
      sourceType_(source.typeCode()), source_(std::move(source)) {}

values::String ImageValue::toString() {
    values::String text;
    text.format("<image:%llx>", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(sourceAddress_)));
    return text;
}

values::ObjectBase* ImageValue::duplicate() {
    addRef();
    return this;
}

Datum ImageValue::resolve() const {
    if (sourceType_ == sym::kIntImage) return source_;
    if (source_.isVoid()) return Datum();
    // An answer that is not an image object becomes void, so callers need only test isVoid.
    Datum resolved = source_.getProp(sym::kIntImage);
    return asImageObject(resolved) != nullptr ? resolved : Datum();
}

int ImageValue::compare(const Datum& other, int mode) {
    if (other.typeCode() != sym::kImage) return kIncomparable;
    const Datum mine = resolve();
    const Datum theirs = resolveImageObject(other);
    if (mine.isVoid() || theirs.isVoid()) return kIncomparable;
    return mine.object()->compare(theirs, mode);
}

bool ImageValue::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) {
    // Held for the call: the image object may exist only for its length.
    const Datum resolved = resolve();
    if (resolved.isVoid()) return false;
    return resolved.object()->call(methodId, argc, result, args, flag);
}

Datum ImageValue::getProp(int32_t propId) {
    if (propId == sym::kIntImage) return resolve();
    const Datum resolved = resolve();
    if (resolved.isVoid()) return ObjectBase::getProp(propId);
    return resolved.getProp(propId);
}

bool ImageValue::setProp(int32_t propId, const Datum& value) {
    const Datum resolved = resolve();
    return !resolved.isVoid() && resolved.setProp(propId, value);
}

Datum makeImageValue(Datum source) { return Datum(new ImageValue(std::move(source)), values::adoptRef); }

Datum makeImageValue(std::unique_ptr<Image> image) { return makeImageValue(makeImageObject(std::move(image))); }

Datum resolveImageObject(const Datum& value) {
    if (asImageObject(value) != nullptr) return value;
    if (value.typeCode() != sym::kImage) return Datum();
    // The type code alone does not prove the class, so the cast is checked and a mismatch gives
    // void.
    const auto* imageValue = dynamic_cast<const ImageValue*>(value.object());
    return imageValue != nullptr ? imageValue->resolve() : Datum();
}

Image* imageOf(const Datum& value) {
    // A member's picture outlives the image object that lends it out.
    const Datum resolved = resolveImageObject(value);
    const ImageObject* object = asImageObject(resolved);
    return object != nullptr ? &object->image() : nullptr;
}

} // namespace kestrel::graphics
