// The sprite's properties and methods as scripts see them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cast/BitmapMember.h"
#include "cast/EmptyMember.h"
#include "cast/Member.h"
#include "cast/MemberTable.h"
#include "engine/EventBits.h"
#include "engine/Movie.h"
#include "engine/ScriptInstance.h"
#include "engine/SpriteObject.h"
#include "engine/SpriteRef.h"
#include "graphics/QuadLists.h"
#include "values/ColorObject.h"
#include "values/List.h"
#include "values/PointObject.h"
#include "values/RectObject.h"
#include "values/SymbolObject.h"

namespace kestrel::engine {

namespace sym = values::sym;

namespace {

// A forwarded call carries at most this many arguments.
constexpr int kMaxForwardedArgs = 255;

// Unpacks 0xRRGGBB with red in the high byte: 0xFF8000 gives 255, 128, 0. Bits above the low 24
// are dropped.
values::Datum rgbValueOf(int32_t rgb) { return values::makeRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Integer arithmetic that wraps instead of overflowing.
int32_t wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint64_t>(value)); }

// The behaviour instances of a list value, held for the length of a dispatch
// (handlers may change the list while it runs).
std::vector<Datum> behavioursOf(const Datum& list) {
    // Unlike askBehaviours, this takes a snapshot: instances added during the dispatch are not
    // called, and removed ones still are.
    std::vector<Datum> instances;
    if (list.typeCode() != sym::kList) return instances;
    for (const Datum& item : static_cast<values::List*>(list.object())->items())
        if (item.typeCode() == sym::kInstance) instances.push_back(item);
    return instances;
}

// Calls `ask` on each behaviour instance in list order until it answers true.
// The list is read again at every step, so a behaviour may change it.
template <class Ask> bool askBehaviours(const Datum& list, Ask ask) {
    if (list.typeCode() != sym::kList) return false;
    // `list` is usually the sprite's own field, which a behaviour may assign while being asked.
    // The walk goes on over the list it began with.
    const Datum held = list;
    auto& items = *static_cast<values::List*>(held.object());
    // List positions count from 1, and count() is asked again on each round because the list may
    // have shrunk or grown.
    for (int32_t i = 1; i <= items.count(); ++i) {
        const Datum item = items.getAt(i);
        if (item.typeCode() == sym::kInstance && ask(item)) return true;
    }
    // False also covers an empty list and a list without instances, so the caller falls back to
    // the sprite's own property.
    return false;
}

} // namespace

Datum SpriteObject::getProp(int32_t propId) {
    // Answered before the behaviours are asked, so no behaviour can change the type a script sees.
    if (propId == sym::kIlk) return values::symbolValue(sym::kSprite);
    Datum answer;
    if (askBehaviours(scriptInstanceList, [&](const Datum& behaviour) {
            answer = behaviour.getProp(propId);
            // Void means "not mine": a behaviour property that exists but holds void is passed
            // over too, and the search goes on to the sprite.
            return !answer.isVoid();
        }))
        return answer;
    return ownProp(propId);
}

Datum SpriteObject::ownProp(int32_t propId) {
    switch (propId) {
    case sym::kLocH:
        return Datum(locH);
    case sym::kLocV:
        return Datum(locV);
    case sym::kLocZ:
        return Datum(locZ);
    case sym::kWidth:
        // Without stretch the size is the member's natural one and the width field is not shown.
        // Setting the width turns stretch on, so a script reads back what it wrote.
        return Datum(stretch ? width : naturalWidth);
    case sym::kHeight:
        return Datum(stretch ? height : naturalHeight);
    case sym::kLoc:
        return values::makePoint(locH, locV);
    case sym::kRect:
        // The rect is the one last computed. A new position shows in locH at once, but here only
        // after the geometry has been computed again.
        return values::makeRect(rect);
    case sym::kTop:
        return Datum(rect.top);
    case sym::kLeft:
        return Datum(rect.left);
    case sym::kBottom:
        return Datum(rect.bottom);
    case sym::kRight:
        return Datum(rect.right);
    case sym::kStretch:
        return Datum(stretch ? 1 : 0);
    case sym::kInk:
        return Datum(ink);
    case sym::kCastLibNum:
        return Datum(castLibNum);
    case sym::kMemberNum:
        return Datum(memberNum);
    case sym::kBlendLevel:
        return Datum(blendLevel);
    case sym::kBlend:
        // Level 255 reads as 100 and level 128 as 50, since the division drops the fraction. The
        // product is taken in 64 bits so that a large level cannot overflow.
        return Datum(wrap(int64_t{blendLevel} * 100 / 255));
    case sym::kColor:
        return rgbValueOf(color);
    case sym::kBgColor:
        return rgbValueOf(bgColor);
    case sym::kRotation:
        return Datum(static_cast<double>(rotation));
    case sym::kSkew:
        return Datum(static_cast<double>(skew));
    case sym::kFlipH:
        return Datum(flipH ? 1 : 0);
    case sym::kFlipV:
        return Datum(flipV ? 1 : 0);
    case sym::kLineSize:
        return Datum(lineSize);
    case sym::kPuppet:
        return Datum(puppet ? 1 : 0);
    case sym::kStartFrame:
        return Datum(span().firstFrame);
    case sym::kEndFrame:
        return Datum(span().lastFrame);
    case sym::kChannel:
        return Datum(spriteNum());
    case sym::kVisible:
        return Datum(visible() ? 1 : 0);
    case sym::kMember:
        // Looked up from the two numbers at each read rather than taken from memberObject, so a
        // member change that is still pending already shows.
        return movie().members().memberByNumber(memberNum, castLibNum);
    case sym::kScriptInstanceList:
        // Scripts may now change the list in place: every event is offered.
        handlerMask = kAllEventBits;
        return scriptInstanceList;
    case sym::kQuad:
        return graphics::quadToList(quad);
    default:
        return Datum();
    }
}

bool SpriteObject::setProp(int32_t propId, const Datum& value) {
    // The first behaviour that accepts the property ends the assignment, and the sprite's own
    // property of that name stays as it was.
    if (askBehaviours(scriptInstanceList, [&](const Datum& behaviour) { return behaviour.setProp(propId, value); }))
        return true;
    // Changes made here only leave pending bits. Ids that setIntProp refuses go on with their
    // integer value, so a rotation of 45 is stored by setOtherProp.
    if (value.isInteger() && setIntProp(propId, value.toInteger())) return true;
    if (!setOtherProp(propId, value)) return false;
    // This path applies changes at once. The whole mask is passed, so an integer change left
    // pending earlier, such as a new locH, takes effect along with this one.
    if (pendingChanges != 0) {
        // The update may replace this object in its channel.
        const Datum self(this, values::shareRef);
        movie().updateSprite(*this, pendingChanges, false);
    }
    return true;
}

// Where a property has a score opcode, it is marked as taken over before the values are compared,
// so assigning the present value still claims it for the script.
bool SpriteObject::setIntProp(int32_t propId, int32_t value) {
    switch (propId) {
    case sym::kLocH:
        takeOver(kOpLocH);
        moveTo(value, locV);
        return true;
    case sym::kLocV:
        takeOver(kOpLocV);
        moveTo(locH, value);
        return true;
    // Has no takeover mark. Only locZ changes here; drawnLocZ keeps the old order until the next
    // commit.
    case sym::kLocZ:
        if (locZ != value) {
            locZ = value;
            pendingChanges |= kLocZChange;
        }
        return true;
    case sym::kWidth:
    case sym::kHeight: {
        const bool isWidth = propId == sym::kWidth;
        takeOver(isWidth ? kOpWidth : kOpHeight);
        takeOver(kOpStretch);
        int32_t& size = isWidth ? width : height;
        // An equal size still counts as a change when stretch was off, because turning it on
        // switches from the natural size to the fields. The other dimension then comes from its
        // own field as well.
        if (size == value && stretch) return true;
        stretch = true;
        size = value;
        pendingChanges |= kVisualChange;
        return true;
    }
    case sym::kTop:
    case sym::kLeft:
    case sym::kBottom:
    case sym::kRight: {
        // The three other edges come from the rect as last computed. setRect sorts the edges, so
        // with left 10 and right 50, a left of 60 gives a rect from 50 to 60.
        IntRect side = rect;
        if (propId == sym::kTop) side.top = value;
        if (propId == sym::kLeft) side.left = value;
        if (propId == sym::kBottom) side.bottom = value;
        if (propId == sym::kRight) side.right = value;
        setRect(side);
        return true;
    }
    case sym::kStretch:
    case sym::kFlipH:
    case sym::kFlipV: {
        bool& flag = propId == sym::kStretch ? stretch : propId == sym::kFlipH ? flipH : flipV;
        takeOver(opcodeOfProperty(propId));
        // The value is reduced to true or false before comparing, so assigning 2 to a flag that is
        // already on records no change.
        if (flag != (value != 0)) pendingChanges |= kVisualChange;
        flag = value != 0;
        return true;
    }
    case sym::kInk:
    case sym::kLineSize: {
        int32_t& field = propId == sym::kInk ? ink : lineSize;
        takeOver(opcodeOfProperty(propId));
        if (field != value) pendingChanges |= kVisualChange;
        field = value;
        return true;
    }
    case sym::kCastLibNum:
    case sym::kMemberNum: {
        int32_t& field = propId == sym::kCastLibNum ? castLibNum : memberNum;
        takeOver(opcodeOfProperty(propId));
        // Only the number is stored here; the member itself is looked up again by the commit that
        // this bit brings about.
        if (field != value) pendingChanges |= kMemberChange;
        field = value;
        return true;
    }
    case sym::kBlendLevel:
        takeOver(kOpBlendLevel);
        blendLevel = value;
        pendingChanges |= kVisualChange;
        return true;
    case sym::kBlend:
        takeOver(kOpBlendLevel);
        // Blend and blendLevel share one field and one opcode. 100 gives 255 and 50 gives 127, as
        // the division drops the fraction.
        blendLevel = wrap(int64_t{value} * 255 / 100);
        pendingChanges |= kVisualChange;
        return true;
    case sym::kPuppet:
        puppet = value != 0;
        // Switching puppet off drops all takeover marks at once and ends a quad set by a script,
        // so the geometry is worked out from the member again. Switching it on changes only the
        // flag.
        if (!puppet) {
            takenOver.fill(false);
            restart = true;
            quadSetByScript = false;
        }
        return true;
    case sym::kVisible:
        // The flag belongs to the movie's channel and not to this object, so it does not depend on
        // which sprite object the channel holds.
        movie().setChannelVisible(spriteNum(), value != 0);
        pendingChanges |= kVisualChange | kVisibilityChange;
        return true;
    default:
        return false;
    }
}

void SpriteObject::moveTo(int32_t h, int32_t v) {
    if (h == locH && v == locV) return;
    // A quad set by a script is not rebuilt from locH and locV, so it has to be shifted by the
    // same distance: locH from 10 to 25 moves it by 15. This must come before the fields are
    // overwritten, as it needs the old position.
    if (quadSetByScript)
        graphics::offsetQuad(quad, static_cast<float>(int64_t{h} - locH), static_cast<float>(int64_t{v} - locV));
    locH = h;
    locV = v;
    pendingChanges |= kVisualChange;
}

bool SpriteObject::setOtherProp(int32_t propId, const Datum& value) {
    // Numbers as the setters take them: a float also gives its rounding, a
    // string gives 0.
    const int32_t type = value.typeCode();
    const bool number = type == sym::kInteger || type == sym::kFloat;
    const double asFloat = number ? value.toFloat() : 0.0;
    // 2.5 gives 3 and 1e12 gives 2147483647. The clamp comes before the cast because converting a
    // double outside the int32 range is undefined.
    const int32_t asInteger =
        type == sym::kFloat ? static_cast<int32_t>(std::clamp(std::trunc(asFloat + 0.5), -2147483648.0, 2147483647.0))
                            : (type == sym::kInteger ? value.toInteger() : 0);
    switch (propId) {
    case sym::kRotation:
    case sym::kSkew: {
        float& angle = propId == sym::kRotation ? rotation : skew;
        takeOver(propId == sym::kRotation ? kOpRotation : kOpSkew);
        // Compared as float, the stored type; comparing the double would report a change each time
        // for a value such as 0.1. A value that is not a number sets the angle to 0.
        const float f = static_cast<float>(asFloat);
        if (angle != f) {
            angle = f;
            pendingChanges |= kVisualChange;
        }
        return true;
    }
    case sym::kColor:
    case sym::kBgColor: {
        int32_t rgb;
        if (type == sym::kColor) {
            const auto* colour = static_cast<values::ColorObject*>(value.object());
            // A colour that is not RGB is accepted without effect: the field stays and the
            // property is not taken over.
            if (!colour->isRgb()) return true;
            rgb = colour->rgbValue();
        } else {
            // A number is used directly as 0xRRGGBB, so 255 is pure blue. Other types arrive as 0,
            // which is black.
            rgb = asInteger;
        }
        int32_t& field = propId == sym::kColor ? color : bgColor;
        takeOver(opcodeOfProperty(propId));
        if (field != rgb) {
            field = rgb;
            pendingChanges |= kVisualChange;
        }
        return true;
    }
    case sym::kLoc:
        // Any other type is accepted and ignored, so the script gets no error and nothing is taken
        // over.
        if (type == sym::kPoint) {
            const IntPoint point = static_cast<values::PointObject*>(value.object())->intPoint();
            takeOver(kOpLocH);
            takeOver(kOpLocV);
            // One move for both coordinates, so a quad set by a script is shifted once by the full
            // distance.
            moveTo(point.h, point.v);
        }
        return true;
    case sym::kRect:
        if (const values::RectObject* r = values::asRect(value)) setRect(r->rect());
        return true;
    case sym::kMember:
        setMember(value);
        return true;
    case sym::kScriptInstanceList:
        setScriptInstanceList(value);
        return true;
    case sym::kQuad:
        // A value that does not convert to a quad leaves the old one in place. Otherwise
        // quadSetByScript guards the new quad from being rebuilt, and each property that would
        // shape or move it is taken over.
        if (const auto newQuad = graphics::quadFromList(value)) {
            quad = *newQuad;
            quadDrawing = true;
            quadSetByScript = true;
            for (int32_t op : {kOpStretch, kOpLocH, kOpLocV, kOpWidth, kOpHeight, kOpRotation, kOpSkew})
                takeOver(op);
            pendingChanges |= kVisualChange;
        }
        return true;
    default:
        return false;
    }
}

void SpriteObject::setRect(const IntRect& requested) {
    for (int32_t op : {kOpStretch, kOpLocH, kOpLocV, kOpWidth, kOpHeight})
        takeOver(op);
    stretch = true;
    // Edges may come in either order: left 50 and right 10 become left 10 and right 50, so the
    // rect is never mirrored by this.
    const int32_t left = std::min(requested.left, requested.right);
    const int32_t right = std::max(requested.left, requested.right);
    const int32_t top = std::min(requested.top, requested.bottom);
    const int32_t bottom = std::max(requested.top, requested.bottom);
    // The difference of two int32 edges can need 33 bits, so it is taken in 64 bits and then
    // wrapped.
    width = wrap(int64_t{right} - left);
    height = wrap(int64_t{bottom} - top);
    const cast::Member* shown = findMember();
    // A bitmap is placed by its registration point, so the position has to be worked back from the
    // left and top edges. With left 10, width 100, a 50 wide bitmap and regX 25, locH is 10 + 100
    // * 25 / 50 = 60.
    if (shown != nullptr && shown->memberType() == sym::kBitmap) {
        const auto* bitmap = static_cast<const cast::BitmapMember*>(shown);
        // An empty bitmap counts as one pixel wide, which keeps the division below from dividing
        // by zero.
        const float memberWidth = static_cast<float>(bitmap->width() == 0 ? 1 : bitmap->width());
        const float memberHeight = static_cast<float>(bitmap->height() == 0 ? 1 : bitmap->height());
        const float h =
            static_cast<float>(left) + static_cast<float>(width) * static_cast<float>(bitmap->regX()) / memberWidth;
        const float v =
            static_cast<float>(top) + static_cast<float>(height) * static_cast<float>(bitmap->regY()) / memberHeight;
        // 2147483520 is the largest float below 2^31. 2147483647 would round up to 2^31 as a float
        // and no longer fit the cast.
        locH = static_cast<int32_t>(std::clamp(h, -2147483648.0f, 2147483520.0f));
        locV = static_cast<int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f));
    } else {
        // Without a bitmap the position is simply the top left corner.
        locH = left;
        locV = top;
    }
    pendingChanges |= kVisualChange;
}

void SpriteObject::setMember(const Datum& value) {
    const int32_t type = value.typeCode();
    // A bare number changes only memberNum; the cast library stays as it is and is not taken over.
    if (type == sym::kInteger || type == sym::kFloat) {
        takeOver(kOpMemberNum);
        const int32_t number = value.toInteger();
        if (memberNum != number) pendingChanges |= kMemberChange;
        memberNum = number;
        return;
    }
    if (const SpriteRef* ref = spriteRefOf(value)) {
        takeOver(kOpMemberNum);
        // A sprite reference counts as a number here too: "(sprite 5)" selects member 5 of the
        // present cast library.
        if (memberNum != ref->channel()) pendingChanges |= kMemberChange;
        memberNum = ref->channel();
        return;
    }
    if (type != sym::kString && type != sym::kMember) return;
    // Both marks are set before the lookup, so they stay even when no member is found.
    takeOver(kOpMemberNum);
    takeOver(kOpCastLibNum);
    const cast::Member* found = cast::memberOf(movie().members().resolveMember(value));
    // An unknown name keeps the present member, and finding the same member again records no
    // change.
    if (found == nullptr || (found->number() == memberNum && found->castLib() == castLibNum)) return;
    memberNum = found->number();
    castLibNum = found->castLib();
    pendingChanges |= kMemberChange;
}

bool SpriteObject::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool) {
    switch (methodId) {
    case sym::kIntersects:
    case sym::kWithin: {
        if (argc != 1) return false;
        SpriteObject* other = otherSprite(*args[0]);
        // An argument that names no sprite is not an error: the call is handled and the answer is
        // 0.
        if (other == nullptr) {
            result = Datum(0);
            return true;
        }
        // Keeps the other object alive during the test, even if its channel gets a new one.
        const Datum held(other, values::shareRef);
        const bool answer = methodId == sym::kIntersects ? intersectsSprite(*other) : withinSprite(*other);
        result = Datum(answer ? 1 : 0);
        return true;
    }
    case sym::kIlk:
        result = values::symbolValue(sym::kSprite);
        return true;
    case sym::kSendSprite:
        return sendSprite(argc, result, args);
    case sym::kMapStageToMember:
    case sym::kMapMemberToStage: {
        if (argc != 1) return false;
        // Void is the answer for an argument that is not a point and for a point that cannot be
        // mapped.
        result = Datum();
        if (args[0]->typeCode() != sym::kPoint) return true;
        const IntPoint point = static_cast<values::PointObject*>(args[0]->object())->intPoint();
        const auto mapped = methodId == sym::kMapStageToMember ? mapStageToMember(point) : mapMemberToStage(point);
        if (mapped) result = values::makePoint(mapped->h, mapped->v);
        return true;
    }
    default:
        return callBehaviours(methodId, argc, result, args);
    }
}

// Accepts a reference, a sprite object or a channel number. The first and last give whatever
// object the channel holds now.
SpriteObject* SpriteObject::otherSprite(const Datum& value) {
    if (const SpriteRef* ref = spriteRefOf(value)) return &movie().spriteOf(ref->channel());
    if (SpriteObject* object = spriteObjectOf(value)) return object;
    if (value.typeCode() == sym::kInteger || value.typeCode() == sym::kFloat)
        return &movie().spriteOf(value.toInteger());
    return nullptr;
}

bool SpriteObject::sendSprite(int argc, Datum& result, Datum* const* args) {
    // Without a handler symbol there is nothing to send: the call counts as handled and `result`
    // is left alone.
    if (argc < 1 || args[0]->typeCode() != sym::kSymbol) return true;
    const int32_t handlerId = static_cast<values::SymbolObject*>(args[0]->object())->id();
    // One slot is kept for the instance. With argc 3, two arguments are left after the symbol and
    // each handler gets three.
    const int32_t rest = std::min(argc - 1, kMaxForwardedArgs - 1);
    const Datum self(this, values::shareRef);
    bool handled = false;
    for (const Datum& behaviour : behavioursOf(scriptInstanceList)) {
        // [the instance, the remaining arguments...]
        std::vector<Datum*> forwarded(static_cast<size_t>(rest) + 1);
        // A new value for each behaviour, as the forwarded array holds pointers and a handler may
        // write through them.
        Datum me = behaviour;
        forwarded[0] = &me;
        for (int i = 0; i < rest; ++i)
            forwarded[static_cast<size_t>(i) + 1] = args[i + 1];
        // The call stands left of `||` so that it runs for each behaviour, even after one has
        // handled the message. All of them write to the same `result`.
        handled = behaviour.object()->call(handlerId, rest + 1, result, forwarded.data(), false) || handled;
    }
    return handled;
}

bool SpriteObject::callBehaviours(int32_t methodId, int argc, Datum& result, Datum* const* args) {
    if (scriptInstanceList.typeCode() != sym::kList) return false;
    // A negative count would turn into a huge vector size below.
    if (argc < 0) argc = 0;
    const int32_t given = std::min(argc, kMaxForwardedArgs - 1);
    // The sprite stays alive while its behaviours run, whatever they do to it.
    const Datum self(this, values::shareRef);
    // Handlers get the channel reference and not this object, so it still works if one of them
    // causes the sprite object to be replaced.
    Datum ref = makeSpriteRef(spriteNum());
    std::vector<Datum*> forwarded(static_cast<size_t>(given) + 1);
    forwarded[0] = &ref;
    for (int i = 0; i < given; ++i)
        forwarded[static_cast<size_t>(i) + 1] = args[i];
    bool handled = false;
    for (const Datum& behaviour : behavioursOf(scriptInstanceList))
        handled = behaviour.object()->call(methodId, given + 1, result, forwarded.data(), false);
    return handled;
}

} // namespace kestrel::engine
