#include "graphics/ImageOwner.h"

#include "values/SymbolIds.h"

namespace kestrel::graphics {

namespace {

ImageChangeListener& listener() {
    static ImageChangeListener installed;
    return installed;
}

} // namespace

void setImageChangeListener(ImageChangeListener newListener) { listener() = std::move(newListener); }

void markMemberModified(const values::Datum& owner, const values::IntRect&) {
    if (owner.typeCode() == values::sym::kMember) owner.setProp(values::sym::kModified, values::Datum(1));
}

void notifyImageOwner(const values::Datum& owner, const values::IntRect& changed) {
    if (owner.isVoid() || changed.isEmpty()) return;
    // A copy, so that a listener that replaces itself stays alive for the call.
    const ImageChangeListener current = listener();
    if (current)
        current(owner, changed);
    else
        markMemberModified(owner, changed);
}

} // namespace kestrel::graphics
