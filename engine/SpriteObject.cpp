/*
 * Keeps a sprite's state and supplies the base behaviour that sprite classes extend. Property
 * changes gather as bits in pendingChanges; commit looks up the member, clears the bits and takes
 * over the new locZ, while the hit tests read the rect or quad. Two pairs must stay in step:
 * scriptInstanceList with handlerMask, and spanHolder with span_, which points into the span the
 * holder keeps alive.
 */
#include "engine/SpriteObject.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "cast/Member.h"
#include "cast/MemberTable.h"
#include "engine/EventBits.h"
#include "engine/Movie.h"
#include "engine/ScriptInstance.h"
#include "values/List.h"
#include "values/RectUtilities.h"

namespace kestrel::engine {

namespace sym = values::sym;

namespace {

// The OR of the handler masks of the script instances in a behaviour list; 0
// for a value that is not a list.
uint32_t handlerMaskOf(const Datum& list) {
    if (list.typeCode() != sym::kList) return 0;
    uint32_t mask = 0;
    for (const Datum& item : static_cast<values::List*>(list.object())->items()) {
        // Script objects are passed over, as only instances add their bits; masks 1 and 4 give 5.
        if (item.typeCode() != sym::kInstance) continue;
        if (const ScriptInstance* instance = scriptInstanceOf(item)) mask |= instance->handlerMask();
    }
    return mask;
}

} // namespace

SpriteObject::SpriteObject(Movie& movie, const Datum& holder, bool withBehaviours)
    : ObjectBase(sym::kIntSprite), spanHolder(holder), movie_(&movie), span_(spanOf(holder)) {
    assert(span_ != nullptr && "a sprite is made for a span");
    if (span_ == nullptr) {
        // Where assert is compiled out, an empty span on channel 0 stands in, so the code below
        // can use span_ without a null check.
        spanHolder = makeSpanHolder(0, 0, 0, 0, nullptr, 0);
        span_ = spanOf(spanHolder);
    }
    drawnLocZ = span_->channel;
    locZ = span_->channel;
    // One frame before the span, so that applyScore finds the data behind and reads the first
    // keyframe: a span from frame 10 starts at 9.
    dataFrame = span_->firstFrame - 1;
    if (withBehaviours) {
        Datum behaviours = movie.spanBehaviours(span_->spanNumber, span_->channel);
        // A span without behaviours gets a new empty list instead of void, so the property holds a
        // list either way.
        setScriptInstanceList(behaviours.isVoid() ? values::makeList({}) : behaviours);
    }
}

SpriteObject::~SpriteObject() = default;

values::String SpriteObject::toString() {
    values::String text;
    text.format("(sprite %d)", spriteNum());
    return text;
}

values::ObjectBase* SpriteObject::duplicate() {
    addRef();
    return this;
}

bool SpriteObject::quadOrRectHit(float h, float v) const {
    if (quadDrawing) return graphics::pointInQuad(quad, h, v);
    // The fraction is dropped before the rect test, so 12.7 is tested as pixel 12; a quad is
    // tested with the exact values.
    return values::containsPoint(rect, static_cast<int32_t>(h), static_cast<int32_t>(v));
}

bool SpriteObject::hitTest(int32_t h, int32_t v) {
    if (quadDrawing) return graphics::pointInQuad(quad, static_cast<float>(h), static_cast<float>(v));
    return values::containsPoint(rect, h, v);
}

bool SpriteObject::commit(bool force) {
    // The result tells an overriding commit whether to do its own work: SoundSprite, for one,
    // starts its sound only after true. force commits even with no change pending.
    if (pendingChanges == 0 && !force) return false;
    memberObject = findMember();
    pendingChanges = 0;
    drawnLocZ = locZ;
    return true;
}

void SpriteObject::draw(graphics::Image&, const IntRect&) {}

void SpriteObject::computeGeometry() { rect = IntRect{}; }

void SpriteObject::detachBehaviours() {
    // The mask is cleared along with the list; otherwise the sprite would still claim to handle
    // events with no instance left to receive them.
    scriptInstanceList = Datum(0);
    handlerMask = 0;
}

bool SpriteObject::visible() const { return movie_->channelIsVisible(spriteNum()); }

void SpriteObject::setScriptInstanceList(const Datum& list) {
    scriptInstanceList = list;
    // The mask is worked out from the list as it is now; adding an instance to the list later does
    // not update it by itself.
    handlerMask = handlerMaskOf(list);
}

// Copies field by field, so a new field has to be added here by hand. movie_ is left as it is, and
// so are fields a derived class adds.
void SpriteObject::copyFieldsFrom(const SpriteObject& other) {
    locH = other.locH;
    locV = other.locV;
    width = other.width;
    height = other.height;
    ink = other.ink;
    castLibNum = other.castLibNum;
    memberNum = other.memberNum;
    blendLevel = other.blendLevel;
    color = other.color;
    bgColor = other.bgColor;
    rotation = other.rotation;
    skew = other.skew;
    lineSize = other.lineSize;
    stretch = other.stretch;
    flipH = other.flipH;
    flipV = other.flipV;
    drawnLocZ = other.drawnLocZ;
    locZ = other.locZ;
    rect = other.rect;
    quad = other.quad;
    memberObject = other.memberObject;
    naturalWidth = other.naturalWidth;
    naturalHeight = other.naturalHeight;
    puppet = other.puppet;
    takenOver = other.takenOver;
    restart = other.restart;
    quadDrawing = other.quadDrawing;
    quadSetByScript = other.quadSetByScript;
    // Changes not yet committed come along, so the next commit of this sprite still acts on them.
    pendingChanges = other.pendingChanges;
    handlerMask = other.handlerMask;
    scriptInstanceList = other.scriptInstanceList;
    spanHolder = other.spanHolder;
    span_ = other.span_;
    // These three describe one reading position and belong with the span above; together they let
    // applyScore go on where the other sprite stopped.
    streamPos = other.streamPos;
    appliedFrame = other.appliedFrame;
    dataFrame = other.dataFrame;
}

cast::Member* SpriteObject::findMember() const {
    return cast::memberOf(movie_->members().findMember(memberNum, castLibNum));
}

void SpriteObject::placeQuad(float regX, float regY, float memberWidth, float memberHeight) {
    // Uses the position, rotation, skew and flips as they stand, so these have to be up to date
    // before the call.
    quad = graphics::computeQuad(regX, regY, memberWidth, memberHeight, rotation, skew, flipH, flipV,
                                 static_cast<float>(locH), static_cast<float>(locV));
}

SpriteObject* spriteObjectOf(const Datum& value) {
    if (value.typeCode() != sym::kIntSprite) return nullptr;
    // The unchecked cast relies on the type code, which the SpriteObject constructor sets; no
    // other class may use that code.
    return static_cast<SpriteObject*>(value.object());
}

} // namespace kestrel::engine
