// Events: the dispatch to behaviours, frame scripts and movie scripts, the
// pen and key input, rollover, and the script-level messaging.
#include <algorithm>
#include <vector>

#include "cast/Member.h"
#include "cast/ScriptMember.h"
#include "engine/EventBits.h"
#include "engine/Movie.h"
#include "engine/ScriptInstance.h"
#include "engine/SpriteObject.h"
#include "platform/PlatformObject.h"
#include "values/List.h"
#include "values/PropListMap.h"
#include "values/SymbolObject.h"

namespace kestrel::engine {

namespace sym = values::sym;

namespace {

// Movie-script dispatches in progress, and how deep they may go.
int nestingDepth = 0;
constexpr int kMaxNesting = 64;

// Key codes of the quit buttons.
constexpr uint8_t kQuitKey = 0xC1;
constexpr uint8_t kQuitKeyAlias = 0xC3;

constexpr uint32_t kClickBits = kMouseDownBit | kMouseUpBit | kMouseUpOutsideBit;
constexpr uint32_t kRolloverBits = kMouseEnterBit | kMouseLeaveBit | kMouseWithinBit;

// Gives 0 for a value that is not a symbol, which the messaging methods below use to reject bad
// arguments.
int32_t symbolIdOf(const Datum& value) {
    return value.typeCode() == sym::kSymbol ? static_cast<values::SymbolObject*>(value.object())->id() : 0;
}

// args[0 .. count - 1] of a call as an array of their own, with `first` in
// front when it is given.
std::vector<Datum*> argumentsWith(Datum* first, int count, Datum* const* args) {
    // The array holds pointers, not values, so `first` and the caller's arguments must stay alive
    // until the call that uses it has returned.
    std::vector<Datum*> all;
    all.reserve(static_cast<size_t>(std::max(count, 0)) + 1);
    if (first != nullptr) all.push_back(first);
    for (int i = 0; i < count; ++i)
        all.push_back(args[i]);
    return all;
}

} // namespace

// Looks up the one member registered for the event and runs its handler only if it is a script
// member of the movie kind; anything else counts as not handled. The cap stops movie scripts that
// keep triggering events from recursing without end.
bool Movie::sendMovieEvent(int32_t eventId, int argc, Datum* result, Datum* const* args) {
    // Tested before the increment: a dispatch that finds the depth at 64 still runs, and one that
    // finds 65 is refused.
    if (nestingDepth > kMaxNesting) return false;
    ++nestingDepth;
    bool handled = false;
    const Datum entry = handlerMap().valueOf(eventId);
    const cast::Member* member = cast::memberOf(entry);
    if (member != nullptr && member->memberType() == sym::kScript) {
        auto& script = static_cast<cast::ScriptMember&>(*cast::memberOf(entry));
        if (script.scriptType() == sym::kMovie) {
            // Takes the handler's result when the caller passed no place for one.
            Datum scratch;
            handled =
                script.callHandler(eventId, args != nullptr ? argc : 0, result != nullptr ? *result : scratch, args);
        }
    }
    --nestingDepth;
    return handled;
}

bool Movie::registerMovieHandler(int32_t symbolId, int32_t castLib, int32_t memberNumber) {
    // Only the member's existence is checked here; whether it is a movie script is decided by
    // sendMovieEvent() at each dispatch.
    Datum member = members_.findMember(memberNumber, castLib);
    if (member.isVoid()) return false;
    handlerMap().setProp(symbolId, member);
    return true;
}

bool Movie::callInstance(const Datum& instance, uint32_t bit) {
    const int32_t eventId = eventIdOfBit(bit);
    // A bit without an event symbol is reported as not handled, and the instance is not called.
    if (eventId == 0) return false;
    Datum me = instance;
    Datum* args[1] = {&me};
    Datum result;
    return instance.object()->call(eventId, 1, result, args, false);
}

bool Movie::sendToBehaviours(SpriteObject& sprite, uint32_t bit) {
    // Keeps a reference to the sprite for the whole loop, since a behaviour's handler may end or
    // replace it in its channel.
    const Datum held(&sprite, values::shareRef);
    const Datum list = sprite.scriptInstanceList;
    if (list.typeCode() != sym::kList) return false;
    auto& behaviours = *static_cast<values::List*>(list.object());
    bool handled = false;
    // Handlers may change the list; it is read again at every step.
    for (int32_t i = 1; i <= behaviours.count(); ++i) {
        const Datum item = behaviours.getAt(i);
        if (item.typeCode() != sym::kInstance) continue;
        // Set before each call so that the instance knows the channel it is running for.
        if (ScriptInstance* instance = scriptInstanceOf(item)) instance->setSpriteNum(sprite.spriteNum());
        // The call stands left of the || on purpose: with `handled` first, a behaviour that took
        // the event would keep the later ones from getting it.
        handled = callInstance(item, bit) || handled;
    }
    return handled;
}

void Movie::sendFrameEvent(uint32_t bit) {
    // The sprites go first, in channel order, and their answers are dropped, so a behaviour on a
    // sprite cannot hold a frame event back from the frame script. Only the frame script in
    // channel 0 can keep it from the movie scripts.
    for (size_t channel = 1; channel < channels.size(); ++channel) {
        SpriteObject* sprite = spriteObjectOf(channels[channel]);
        if (sprite == nullptr || (sprite->handlerMask & bit) == 0) continue;
        currentSpriteNum = sprite->spriteNum();
        sendToBehaviours(*sprite, bit);
    }
    currentSpriteNum = 0;
    bool handled = false;
    SpriteObject* frameScript = spriteInChannel(0);
    if (frameScript != nullptr && (frameScript->handlerMask & bit) != 0) handled = sendToBehaviours(*frameScript, bit);
    if (handled) return;
    // Other bits end here, because only these three frame events are passed on to movie scripts.
    switch (bit) {
    case kEnterFrameBit:
        sendMovieEvent(sym::kEnterFrame);
        break;
    case kExitFrameBit:
        sendMovieEvent(sym::kExitFrame);
        break;
    case kPrepareFrameBit:
        sendMovieEvent(sym::kPrepareFrame);
        break;
    default:
        break;
    }
}

int32_t Movie::mouseH() const {
    const platform::PlatformObject* p = platform::thePlatform;
    if (p == nullptr) return 0;
    // On a turned stage the pen's axes swap, and one of them is also mirrored. At -90 with a
    // screenWidth_ of 320, a pen at penH 100, penV 40 gives h = 40 here and v = 320 - 100 = 220 in
    // mouseV(). Both methods must treat the orientation alike or hits land on the wrong sprite.
    if (orientation == -90) return p->penV;
    if (orientation == 90) return screenHeight_ - p->penV;
    return p->penH;
}

int32_t Movie::mouseV() const {
    const platform::PlatformObject* p = platform::thePlatform;
    if (p == nullptr) return 0;
    if (orientation == -90) return screenWidth_ - p->penH;
    if (orientation == 90) return p->penH;
    return p->penV;
}

int32_t Movie::hitTest(int32_t h, int32_t v, uint32_t mask, bool visibleOnly) {
    const auto& entries = drawList_.entries();
    // Walks the draw list backwards, as the entry drawn last lies on top.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        SpriteObject& sprite = *it->sprite;
        if (visibleOnly && !channelIsVisible(sprite.spriteNum())) continue;
        // A sprite with none of the wanted handlers is passed over, so the search goes on to
        // whatever lies beneath it.
        if (mask != 0 && (sprite.handlerMask & mask) == 0) continue;
        if (sprite.hitTest(h, v)) return sprite.spriteNum();
    }
    return 0;
}

int32_t Movie::handleInput(int32_t code) {
    platform::PlatformObject* p = platform::thePlatform;
    switch (code) {
    case kKeyDownBit:
    case kKeyUpBit: {
        const uint8_t key = p != nullptr ? p->keyCode : 0;
        // The quit keys are tested before any script sees the key. With exitLock set they are
        // dispatched like other keys.
        if (!exitLock && (key == kQuitKey || key == kQuitKeyAlias)) {
            quit();
            return 1;
        }
        bool handled = false;
        // Keys go to the frame script first and reach the movie scripts only if no behaviour there
        // took them; sprites in other channels get none.
        if (SpriteObject* frameScript = spriteInChannel(0)) {
            currentSpriteNum = 0;
            handled = sendToBehaviours(*frameScript, static_cast<uint32_t>(code));
        }
        if (!handled) sendMovieEvent(code == kKeyDownBit ? sym::kKeyDown : sym::kKeyUp);
        return 1;
    }
    case 1000:
        // Nothing is sent for a move: checkRollover() reads the pen position itself when it runs.
        return 1;
    case kMouseDownBit:
    case kMouseUpBit: {
        const bool down = code == kMouseDownBit;
        const uint32_t bit = static_cast<uint32_t>(code);
        // Any of the three click handlers makes a sprite a target, so one that handles only
        // mouseUp is still recorded when pressed.
        const int32_t hit = hitTest(mouseH(), mouseV(), kClickBits, true);
        if (down) {
            clickOnSprite = hit;
        } else if (clickOnSprite != 0 && clickOnSprite != hit) {
            // Pressed on sprite 3 and released over sprite 5: 3 gets mouseUpOutside, then 5 gets
            // mouseUp. Released over no target, 3 still gets mouseUpOutside, and mouseUp goes on
            // to the frame script.
            if (SpriteObject* left = spriteInChannel(clickOnSprite)) {
                currentSpriteNum = clickOnSprite;
                sendToBehaviours(*left, kMouseUpOutsideBit);
            }
        }
        bool handled = false;
        // A release counts for a sprite only when the press landed on one. After a press on empty
        // stage clickOnSprite is 0, and the mouseUp skips the sprite under the pen.
        if (hit != 0 && (down || clickOnSprite != 0)) {
            // Looked up only now, since the mouseUpOutside handler may have emptied or refilled
            // the channel.
            if (SpriteObject* sprite = spriteInChannel(hit)) {
                currentSpriteNum = hit;
                handled = sendToBehaviours(*sprite, bit);
            }
        }
        if (!handled) {
            if (SpriteObject* frameScript = spriteInChannel(0)) {
                currentSpriteNum = 0;
                handled = sendToBehaviours(*frameScript, bit);
            }
        }
        if (!handled) sendMovieEvent(down ? sym::kMouseDown : sym::kMouseUp);
        return 1;
    }
    default:
        return 0;
    }
}

// Compares the sprite under the pen with the one from the last check. Moving from 4 to 7 sends
// mouseLeave to 4 and mouseEnter to 7; mouseWithin starts with the next check that still finds 7.
void Movie::checkRollover() {
    const int32_t hit = hitTest(mouseH(), mouseV(), kRolloverBits, true);
    const auto leave = [&] {
        if (rolloverSprite == 0) return;
        // The sprite entered earlier may be gone by now, in which case no mouseLeave is sent.
        if (SpriteObject* sprite = spriteInChannel(rolloverSprite)) {
            currentSpriteNum = rolloverSprite;
            sendToBehaviours(*sprite, kMouseLeaveBit);
        }
    };
    if (hit == 0) {
        leave();
        rolloverSprite = 0;
        return;
    }
    if (hit != rolloverSprite) {
        leave();
        // The channel is looked up after mouseLeave: its handler may have
        // changed frames or updated the stage, ending or replacing the sprite.
        currentSpriteNum = hit;
        if (SpriteObject* sprite = spriteInChannel(hit)) sendToBehaviours(*sprite, kMouseEnterBit);
        rolloverSprite = hit;
        return;
    }
    currentSpriteNum = hit;
    if (SpriteObject* sprite = spriteInChannel(hit)) sendToBehaviours(*sprite, kMouseWithinBit);
}

void Movie::sendSprite(int argc, Datum& result, Datum* const* args) {
    // Needs a channel number and a handler symbol; otherwise it returns with `result` untouched.
    if (argc < 2 || !args[0]->isInteger() || symbolIdOf(*args[1]) == 0) return;
    SpriteObject* sprite = spriteInChannel(args[0]->toInteger());
    if (sprite == nullptr) return;
    const Datum held(sprite, values::shareRef);
    const int32_t saved = currentSpriteNum;
    currentSpriteNum = sprite->spriteNum();
    // Drops the channel number: arguments (3, #foo, 5) reach sprite 3 as (#foo, 5) with a count of
    // 2.
    sprite->call(sym::kSendSprite, argc - 1, result, args + 1, false);
    // Restored because the call may come from a handler that is itself running for another sprite.
    currentSpriteNum = saved;
}

void Movie::sendAllSprites(int argc, Datum& result, Datum* const* args) {
    if (argc < 1 || symbolIdOf(*args[0]) == 0) return;
    const int32_t saved = currentSpriteNum;
    // Starts at 1, leaving out the frame script. The size is read again at each step, and all the
    // calls share one `result`.
    for (size_t channel = 1; channel < channels.size(); ++channel) {
        SpriteObject* sprite = spriteObjectOf(channels[channel]);
        if (sprite == nullptr) continue;
        const Datum held(sprite, values::shareRef);
        currentSpriteNum = sprite->spriteNum();
        sprite->call(sym::kSendSprite, argc, result, args, false);
    }
    currentSpriteNum = saved;
}

// Takes the handler symbol, then the target, then the handler's own arguments. A list as target
// means one call for each of its items.
void Movie::callHandlerOf(int argc, Datum& result, Datum* const* args) {
    if (argc < 2) return;
    const int32_t handlerId = symbolIdOf(*args[0]);
    if (handlerId == 0) return;
    const Datum target = *args[1];
    Datum* const* rest = args + 2;
    const int restCount = argc - 2;
    const auto callOne = [&](const Datum& receiver) {
        const int32_t type = receiver.typeCode();
        // A local that lives through the call, as the argument array points to it. Instances and
        // scripts get themselves as first argument: (#foo, instance, 7) calls foo with (instance,
        // 7), while another kind of receiver gets just (7).
        Datum me = receiver;
        std::vector<Datum*> all =
            argumentsWith(type == sym::kInstance || type == sym::kScript ? &me : nullptr, restCount, rest);
        receiver.object()->call(handlerId, static_cast<int>(all.size()), result, all.data(), false);
    };
    if (target.typeCode() == sym::kList) {
        auto& list = *static_cast<values::List*>(target.object());
        // The count is read again on each pass, because a called handler may change the list.
        for (int32_t i = 1; i <= list.count(); ++i)
            callOne(list.getAt(i));
        return;
    }
    callOne(target);
}

} // namespace kestrel::engine
