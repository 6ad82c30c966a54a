// The score: spans and labels, the frame entry, the sprite update protocol
// and the redraw of the stage.
#include <algorithm>

#include "cast/Member.h"
#include "cast/PictureOps.h"
#include "engine/EventBits.h"
#include "engine/Movie.h"
#include "engine/SpriteObject.h"
#include "graphics/PixelCopier.h"
#include "graphics/PixelFormat.h"
#include "platform/PlatformObject.h"
#include "values/List.h"
#include "values/PropListArray.h"
#include "values/RectUtilities.h"
#include "values/SymbolObject.h"

namespace kestrel::engine {

namespace sym = values::sym;

namespace {

// Fills `area` (inside the image) with 0xRRGGBB: runs of one pixel value for
// the stage formats, the general fill of a copy for any other.
void fillArea(graphics::Image& image, const IntRect& area, uint32_t rgb) {
    // Stops before image.row() is asked for rows of an image without pixels.
    if (!image.hasPixels() || area.isEmpty()) return;
    const uint32_t colour = graphics::kOpaque | (rgb & 0xFFFFFFu);
    // The type of `pixel` sets the step along the row, so the value passed in must have exactly
    // the width of one pixel in that format. A wider or narrower type would write to the wrong
    // columns.
    const auto rows = [&](auto pixel) {
        for (int32_t y = area.top; y < area.bottom; ++y) {
            auto* row = reinterpret_cast<decltype(pixel)*>(image.row(y));
            std::fill(row + area.left, row + area.right, pixel);
        }
    };
    switch (image.format()) {
    case graphics::kFormat565:
        rows(graphics::reduce565(colour));
        return;
    case graphics::kFormat555:
        rows(graphics::reduce555(colour));
        return;
    case graphics::kFormat32:
        rows(colour);
        return;
    default:
        // Other formats get a one-pixel patch of the same format and palette, which the copy
        // stretches over the area. If the patch cannot be made, the area is left as it was.
        if (auto patch = graphics::createImage(1, 1, image.format(), 0, image.paletteId())) {
            cast::fillImage(*patch, rgb);
            graphics::CopyParams params;
            params.dstRect = area;
            params.srcRect = patch->bounds();
            graphics::copyPixels(image, patch.get(), params);
        }
        return;
    }
}

} // namespace

bool Movie::addSpan(int32_t spanNumber, int32_t firstFrame, int32_t lastFrame, int32_t channel, const int32_t* stream,
                    int32_t streamLength) {
    spans.push_back(makeSpanHolder(spanNumber, firstFrame, lastFrame, channel, stream, streamLength));
    return true;
}

// The frame is the key and the name the value, which is why marker() searches names among the
// values and reads frames with keyAt().
void Movie::addLabel(int32_t frame, const String& name) { labels().setAProp(Datum(frame), Datum(name)); }

// Runs one whole frame entry. Ending sprites run while currentFrame still holds the old frame, and
// beginning ones see the new one. The redraw comes last, so that changes made by the actors and
// handlers show in this same frame.
void Movie::enterFrame(int32_t frame) {
    endSprites(frame);
    currentFrame = frame;
    beginSprites(frame);
    stepActors();
    sendFrameEvent(kPrepareFrameBit);
    if (!startMovieSent) {
        // Set before the event is sent, so a startMovie handler that enters a frame again, for
        // example by updateStage(), does not start the movie twice.
        startMovieSent = true;
        sendMovieEvent(sym::kStartMovie);
    }
    // beginSprites() turned this on. Until here updateSprite() also applies changes that are not
    // marked immediate.
    inBeginSprite = false;
    redraw();
}

// Sprites whose span still covers the frame take their new score values and stay in their channel;
// the others are taken off the stage, told so, and cleared from the channel.
void Movie::endSprites(int32_t frame) {
    for (size_t channel = 0; channel < channels.size(); ++channel) {
        SpriteObject* sprite = spriteObjectOf(channels[channel]);
        if (sprite == nullptr) continue;
        // The handlers run below can empty the channel, so this reference keeps the sprite alive
        // to the end of the pass.
        const Datum held(sprite, values::shareRef);
        if (isSpanLive(*sprite, frame)) {
            const uint32_t bits = applyScore(*sprite, frame);
            // Passed as immediate, because updateSprite() would otherwise drop the change while
            // inBeginSprite is off.
            if (bits != 0) updateSprite(*sprite, bits, true);
            continue;
        }
        // The area is marked while the sprite's rect still tells where it stood, so the redraw
        // paints over it.
        invalidateSprite(*sprite, false);
        drawList_.remove(*sprite);
        goBlocked = true;
        currentSpriteNum = sprite->spriteNum();
        sendToBehaviours(*sprite, kEndSpriteBit);
        goBlocked = false;
        // The handler may have put another sprite into this channel. Only the sprite that ended is
        // cleared, never its successor.
        if (channel < channels.size() && channels[channel].object() == sprite) channels[channel] = Datum();
    }
}

// Works in two passes: first all sprites of the frame are made and put in their channels, then
// their behaviours are told. A beginSprite handler can therefore reach sprites of later spans too.
void Movie::beginSprites(int32_t frame) {
    std::vector<Datum> begun;
    for (size_t i = 0; i < spans.size(); ++i) {
        // A copy and not a reference, so that `span` stays valid even if the spans vector changes
        // while a sprite is being made.
        const Datum holder = spans[i];
        const Span* span = spanOf(holder);
        if (span == nullptr || span->channel < 0 || static_cast<size_t>(span->channel) >= channels.size()) continue;
        const auto channel = static_cast<size_t>(span->channel);
        // A filled channel is passed over, so a sprite that lives on is not made twice, and of two
        // overlapping spans the earlier one in the vector wins. Both ends of the span count as
        // inside.
        if (!channels[channel].isVoid() || frame < span->firstFrame || frame > span->lastFrame) continue;
        // A tempo span sets the movie's tempo and takes no channel.
        if (span->isTempoSpan()) {
            tempo = span->tempo();
            continue;
        }
        const int32_t key = span->memberKey();
        if (key <= 0) continue;
        // The key holds number and library together: 131075 gives number 3 of library 3.
        cast::Member* member = cast::memberOf(members_.findMember(key % 65536, key / 65536 + 1));
        Datum made = makeSprite(holder, member, true);
        SpriteObject* sprite = spriteObjectOf(made);
        applyScore(*sprite, frame);
        // Committed before it is invalidated, so the area marked is the new sprite's own; there is
        // no old place to repaint.
        sprite->commit(false);
        invalidateSprite(*sprite, false);
        channels[channel] = made;
        drawList_.insert(*sprite);
        begun.push_back(made);
    }

    goBlocked = true;
    inBeginSprite = true;
    for (const Datum& made : begun) {
        SpriteObject* sprite = spriteObjectOf(made);
        currentSpriteNum = sprite->spriteNum();
        sendToBehaviours(*sprite, kBeginSpriteBit);
    }
    goBlocked = false;
}

void Movie::stepActors() {
    // The count is read again before each item: an actor may add or remove actors.
    const Datum list = actorList_;
    for (int32_t i = 1; i <= actorList().count(); ++i) {
        // A copy, so the actor survives its own handler even when that removes it from the list.
        // Items that are neither instances nor scripts are passed over.
        const Datum actor = actorList().getAt(i);
        if (actor.typeCode() == sym::kInstance || actor.typeCode() == sym::kScript)
            actor.object()->callv(sym::kStepFrame, 0, nullptr);
    }
}

// Lets the member create its own kind of sprite and falls back to a plain SpriteObject. The result
// always holds a sprite object, which is why callers use it without a null test.
Datum Movie::makeSprite(const Datum& spanHolder, cast::Member* member, bool withBehaviours) {
    Datum made;
    if (member != nullptr) {
        const bool wasMaking = makingReplacement_;
        // createSprite() takes no behaviours argument, so the choice travels in this member. The
        // old value is put back afterwards, which keeps nested calls right.
        makingReplacement_ = !withBehaviours;
        made = member->createSprite(spanHolder);
        makingReplacement_ = wasMaking;
    }
    if (spriteObjectOf(made) == nullptr)
        made = Datum(new SpriteObject(*this, spanHolder, withBehaviours), values::adoptRef);
    return made;
}

Datum Movie::makeEmptyChannelSprite(int32_t channel) {
    return Datum(new SpriteObject(*this, makeSpanHolder(0, 0, 0, channel, nullptr, 0)), values::adoptRef);
}

// Draws what changed, shows it, and empties both rects for the next frame. The dirty rect decides
// what is drawn; the forced rect only adds to what is shown.
void Movie::redraw() {
    IntRect dirty = values::intersectRect(dirtyRect, stageRect);
    dirtyRect = dirty;
    if (!dirty.isEmpty()) {
        if (graphics::Image* stage = stagePicture()) {
            // Only the dirty area may change on the stage. A part of it is
            // composed in a stage-sized scratch image, where sprites may draw
            // beyond it, and then copied over; the whole stage is drawn in place.
            const bool whole = dirty == stage->bounds();
            if (!whole && (scratch_ == nullptr || scratch_->width() != stage->width() ||
                           scratch_->height() != stage->height() || scratch_->format() != stage->format()))
                scratch_ =
                    graphics::createImage(stage->width(), stage->height(), stage->format(), 0, stage->paletteId());
            graphics::Image* target = whole ? stage : scratch_.get();
            if (target != nullptr) {
                // The background goes first, then the sprites in draw list order, so later entries
                // cover earlier ones.
                fillArea(*target, dirty, static_cast<uint32_t>(bgColor));
                for (size_t i = 0; i < drawList_.size(); ++i) {
                    SpriteObject& sprite = *drawList_.entries()[i].sprite;
                    if (channelIsVisible(sprite.spriteNum()) && values::intersects(sprite.rect, dirty))
                        sprite.draw(*target, dirty);
                }
                if (!whole) {
                    graphics::CopyParams params;
                    params.dstRect = dirty;
                    params.srcRect = dirty;
                    graphics::copyPixels(*stage, scratch_.get(), params);
                }
            }
        }
        if (!forcedRect.isEmpty()) dirty = values::unionRect(dirty, forcedRect);
    } else {
        // With nothing to draw, the forced area alone is shown, its pixels being on the stage
        // already.
        dirty = forcedRect.isEmpty() ? IntRect{} : forcedRect;
    }
    present(dirty);
    dirtyRect = IntRect{};
    forcedRect = IntRect{};
}

// Turns a stage area into screen coordinates. On a 480 by 640 screen the stage area (10, 20, 110,
// 70) becomes (410, 10, 460, 110) at -90 and (20, 530, 70, 630) at 90, so width and height change
// places.
void Movie::present(const IntRect& stageArea) {
    // Stage to screen: the inverse of the pen mapping.
    const int32_t w = screenWidth_, h = screenHeight_;
    const IntRect& s = stageArea;
    platform::PixelRect screen{s.left, s.top, s.right, s.bottom};
    if (!s.isEmpty()) {
        if (orientation == -90) screen = {w - s.bottom, s.left, w - s.top, s.right};
        if (orientation == 90) screen = {s.top, h - s.right, s.bottom, h - s.left};
    } else {
        screen = {};
    }
    // Every frame entry presents once, also when nothing changed.
    if (platform::thePlatform != nullptr) platform::thePlatform->present(screen);
}

// Adds the sprite's rect to the dirty area. A hidden sprite counts only with `evenIfInvisible`,
// needed when it has just been hidden and its old place must be painted over. The union may reach
// past the stage; redraw() clips it.
void Movie::invalidateSprite(const SpriteObject& sprite, bool evenIfInvisible) {
    if (!evenIfInvisible && !channelIsVisible(sprite.spriteNum())) return;
    const IntRect& r = sprite.rect;
    if (r.isEmpty() || !values::intersects(r, stageRect)) return;
    dirtyRect = dirtyRect.isEmpty() ? r : values::unionRect(dirtyRect, r);
}

void Movie::forceRect(const IntRect& rect) {
    if (rect.isEmpty()) return;
    forcedRect = forcedRect.isEmpty() ? rect : values::unionRect(forcedRect, rect);
}

// Relies on the labels being in ascending frame order. With labels at 1, 10 and 20 and the current
// frame 12, the first later label is the third, so 0 gives 10, 1 gives 20 and -1 gives 1. An
// unknown name gives 0, an integer without any labels gives 1.
int32_t Movie::marker(const Datum& value) {
    values::PropListArray& list = labels();
    if (value.typeCode() == sym::kString) {
        const int32_t position = list.valuePositionIgnoringCase(value);
        return position == 0 ? 0 : list.keyAt(position).toInteger();
    }
    if (value.typeCode() != sym::kInteger) return 0;
    const int32_t count = list.count();
    if (count == 0) return 1;
    int32_t next = count + 1;
    for (int32_t i = 1; i <= count; ++i) {
        if (list.keyAt(i).toInteger() > currentFrame) {
            next = i;
            break;
        }
    }
    // Steps beyond either end stop at the first or last label. The sum is 64-bit, so a huge
    // argument cannot overflow before it is clamped.
    const int64_t j = std::clamp<int64_t>(int64_t{next} + value.toInteger() - 1, 1, count);
    return list.keyAt(static_cast<int32_t>(j)).toInteger();
}

void Movie::go(const Datum& target) {
    switch (target.typeCode()) {
    case sym::kInteger:
    case sym::kFloat:
        goToFrame(target.toInteger());
        return;
    case sym::kString: {
        const int32_t position = labels().valuePositionIgnoringCase(target);
        if (position != 0) goToFrame(labels().keyAt(position).toInteger());
        return;
    }
    case sym::kSymbol:
        switch (static_cast<values::SymbolObject*>(target.object())->id()) {
        case sym::kNext:
            // Without labels marker() gives 1, so all three symbols then lead to frame 1.
            goToFrame(marker(Datum(1)));
            return;
        case sym::kPrevious:
            goToFrame(marker(Datum(-1)));
            return;
        case sym::kLoop:
            goToFrame(marker(Datum(0)));
            return;
        default:
            return;
        }
    default:
        return;
    }
}

// This is a full frame entry and not just a repaint: actors step and prepareFrame is sent again.
void Movie::updateStage() { enterFrame(currentFrame); }

// Brings the stage in line with changed sprite fields; `bits` says which kinds changed. Outside
// the begin phase a change that is not immediate returns with nothing done.
void Movie::updateSprite(SpriteObject& sprite, uint32_t bits, bool immediate) {
    if (!immediate && !inBeginSprite) return;
    const Datum held(&sprite, values::shareRef);
    // Only a sprite in its channel is on the stage; the spare object never is.
    const bool inChannel = spriteInChannel(sprite.spriteNum()) == &sprite;
    if (bits & kMemberChange) {
        const cast::Member* shown = sprite.memberObject;
        const cast::Member* next = sprite.findMember();
        // A member of another type needs another kind of sprite object, and going to or from no
        // member counts as that too. A member of the same type is handled by the commit below.
        if (shown != next && (shown == nullptr || next == nullptr || shown->memberType() != next->memberType()) &&
            (inChannel || spareSprite_.object() == &sprite)) {
            replaceSprite(sprite);
            return;
        }
    }
    // Taken out before the commit and put back after it, so the sprite is placed anew by its
    // changed value.
    if (bits & kLocZChange) drawList_.remove(sprite);
    if (bits != 0) {
        const bool evenIfInvisible = (bits & kVisibilityChange) != 0;
        // Marked once at the old place and, after the commit, once at the new one; otherwise a
        // moved sprite would leave its old picture behind.
        invalidateSprite(sprite, evenIfInvisible);
        sprite.commit(false);
        invalidateSprite(sprite, evenIfInvisible);
    }
    if ((bits & kLocZChange) && inChannel) drawList_.insert(sprite);
}

void Movie::replaceSprite(SpriteObject& old) {
    // Filling the slot below may drop the last other reference to `old`, which the caller passed
    // by reference.
    const Datum held(&old, values::shareRef);
    const int32_t channel = old.spriteNum();
    const bool inChannel = spriteInChannel(channel) == &old;

    drawList_.remove(old);
    invalidateSprite(old, false);
    // Made without behaviours, since this sprite carries on for the old one and is not a new
    // arrival; no beginSprite is sent here either.
    Datum made = makeSprite(old.spanHolder, old.findMember(), false);
    SpriteObject& fresh = *spriteObjectOf(made);
    fresh.copyFieldsFrom(old);
    // Cleared only after copyFieldsFrom() has read the old sprite.
    old.scriptInstanceList = Datum(0);
    if (inChannel) {
        channels[static_cast<size_t>(channel)] = made;
    } else {
        spareSprite_ = made;
    }
    fresh.commit(false);
    invalidateSprite(fresh, false);
    if (inChannel) drawList_.insert(fresh);
}

// Never fails: an empty channel is filled with an empty sprite on the spot, and a number out of
// range gets the one spare object. Asking for a channel thus changes it, and beginSprites() passes
// over the channel while it is filled. Use spriteInChannel() to look without creating.
SpriteObject& Movie::spriteOf(int32_t channel) {
    if (channel >= 0 && channel <= channelCount && static_cast<size_t>(channel) < channels.size()) {
        Datum& slot = channels[static_cast<size_t>(channel)];
        if (spriteObjectOf(slot) == nullptr) slot = makeEmptyChannelSprite(channel);
        return *spriteObjectOf(slot);
    }
    // Made once and then shared, so it keeps the channel number of the call that made it.
    if (spriteObjectOf(spareSprite_) == nullptr) spareSprite_ = makeEmptyChannelSprite(channel);
    return *spriteObjectOf(spareSprite_);
}

SpriteObject* Movie::spriteInChannel(int32_t channel) const {
    if (channel < 0 || static_cast<size_t>(channel) >= channels.size()) return nullptr;
    return spriteObjectOf(channels[static_cast<size_t>(channel)]);
}

bool Movie::channelIsVisible(int32_t channel) const {
    // Channels outside the table count as visible, so their sprites are still drawn.
    if (channel < 0 || static_cast<size_t>(channel) >= channelVisible.size()) return true;
    return channelVisible[static_cast<size_t>(channel)] != 0;
}

// Only the flag changes here; the repaint follows when updateSprite() gets kVisibilityChange.
void Movie::setChannelVisible(int32_t channel, bool visible) {
    if (channel < 0 || static_cast<size_t>(channel) >= channelVisible.size()) return;
    channelVisible[static_cast<size_t>(channel)] = visible ? 1 : 0;
}

// Commits every channel's sprite that shows this member. The rect is marked before and after,
// because the commit may change it.
void Movie::memberChanged(cast::Member& member) {
    for (size_t channel = 0; channel < channels.size(); ++channel) {
        SpriteObject* sprite = spriteObjectOf(channels[channel]);
        if (sprite == nullptr || sprite->memberObject != &member) continue;
        const Datum held(sprite, values::shareRef);
        invalidateSprite(*sprite, false);
        sprite->commit(true);
        invalidateSprite(*sprite, false);
    }
}

} // namespace kestrel::engine
