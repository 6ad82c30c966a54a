// The movie's methods and properties as scripts see them.
#include <algorithm>
#include <cstdlib>

#include "cast/BitmapMember.h"
#include "cast/Member.h"
#include "engine/Movie.h"
#include "engine/RandomNumbers.h"
#include "engine/ScriptInstance.h"
#include "graphics/ImageValue.h"
#include "platform/PlatformObject.h"
#include "values/ColorObject.h"
#include "values/List.h"
#include "values/RectObject.h"
#include "values/SymbolObject.h"

namespace kestrel::engine {

namespace sym = values::sym;

namespace {

// Matte threshold of the bitmaps that scripts make.
constexpr int32_t kNewBitmapMatteThreshold = 1;

// Splits a packed 0xRRGGBB number into its three bytes: 0xFF8000 gives 255, 128, 0. Bits above the
// lowest 24 are masked off.
values::Datum rgbValueOf(int32_t rgb) { return values::makeRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

} // namespace

// Runs a built-in method by id and sends other ids on as movie events. A built-in that finds too
// few or unsuitable arguments still returns true and leaves `result` as the caller set it, so the
// caller must give it a sensible starting value. The chunk methods and the default case pass on
// the answer of whatever they call.
bool Movie::call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) {
    if (argc < 0) argc = 0;
    switch (methodId) {
    case sym::kPut: {
        // A single value goes to put() as it is. Otherwise each value's string form is followed by
        // a space, so 1 and 2 give "1 2 " with a space at the end, and no arguments give an empty
        // text.
        if (argc == 1) {
            put(*args[0]);
            return true;
        }
        String text;
        for (int i = 0; i < argc; ++i) {
            text.append(args[i]->toString());
            text.append(" ");
        }
        put(Datum(text));
        return true;
    }
    case sym::kNew: {
        if (argc < 1) return true;
        const Datum& first = *args[0];
        if (first.typeCode() == sym::kScript) {
            // The new object is made from a script member, so the instance is traced back to its
            // member and that member's number and cast library. If either step finds nothing,
            // `result` stays unchanged.
            const ScriptInstance* script = scriptInstanceOf(first);
            const cast::Member* member = script != nullptr ? cast::memberOf(script->scriptMember()) : nullptr;
            if (member != nullptr) result = newScriptObject(member->number(), member->castLib());
        } else if (first.typeCode() == sym::kSymbol &&
                   static_cast<values::SymbolObject*>(first.object())->id() == sym::kBitmap) {
            result = newBitmapMember(argc, args);
        }
        return true;
    }
    case sym::kMin:
    case sym::kMax: {
        if (argc == 0) {
            result = Datum(0);
            return true;
        }
        Datum best = *args[0];
        for (int i = 1; i < argc; ++i) {
            const Datum& candidate = *args[i];
            // The comparison is strict, so among equal values the earliest argument is kept.
            if (methodId == sym::kMin ? candidate < best : candidate > best) best = candidate;
        }
        result = best;
        return true;
    }
    case sym::kSendAllSprites:
        sendAllSprites(argc, result, args);
        return true;
    case sym::kSendSprite:
        sendSprite(argc, result, args);
        return true;
    case sym::kCall:
        callHandlerOf(argc, result, args);
        return true;
    case sym::kGetChunk:
    case sym::kSetChunk:
    case sym::kDelChunk:
    case sym::kPutAfterChunk:
    case sym::kPutBeforeChunk: {
        // The target comes first and at least three more arguments must follow it.
        if (argc < 4) return true;
        // This is a reference into the caller's argument, so the duplicate made below replaces the
        // caller's own value and the edit shows up there.
        Datum& target = *args[0];
        if (target.typeCode() != sym::kString && target.typeCode() != sym::kMember) return true;
        // An edit must not reach the other holders of a shared string.
        if (target.typeCode() == sym::kString && target.object()->refCount() >= 2) target = target.duplicate();
        // A second reference keeps the object alive through the call, even if the call assigns to
        // the caller's argument.
        const Datum held = target;
        return held.object()->call(methodId, argc - 1, result, args + 1, flag);
    }
    default:
        return sendMovieEvent(methodId, argc, &result, args);
    }
}

Datum Movie::getProp(int32_t propId) {
    switch (propId) {
    case sym::kActorList:
        return actorList_;
    case sym::kIdleHandlerPeriod:
        return Datum(idleHandlerPeriod);
    case sym::kRolloverPeriod:
        return Datum(rolloverPeriod);
    case sym::kItemDelimiter:
        return Datum(itemDelimiter());
    case sym::kExitLock:
        return Datum(exitLock ? 1 : 0);
    case sym::kBgColor:
        return rgbValueOf(bgColor);
    case sym::kIntImage:
        return stageImage;
    case sym::kWidth:
        return Datum(stageWidth);
    case sym::kHeight:
        return Datum(stageHeight);
    case sym::kRect:
        return values::makeRect(0, 0, stageWidth, stageHeight);
    case sym::kImage:
        // The image value is built on the movie itself, while kIntImage above hands out stageImage
        // directly.
        return graphics::makeImageValue(Datum(this, values::shareRef));
    default:
        return Datum();
    }
}

// Returns false for every id, whether or not something was set, so the result tells a caller
// nothing about success.
bool Movie::setProp(int32_t propId, const Datum& value) {
    switch (propId) {
    case sym::kItemDelimiter:
        if (value.typeCode() == sym::kString) {
            const String& text = *static_cast<String*>(value.object());
            setItemDelimiter(String(text, 1, 1));
        }
        break;
    case sym::kExitLock:
        // Only the value 1 locks; any other number, such as 2 or -1, unlocks.
        exitLock = value.toInteger() == 1;
        break;
    case sym::kTimer: {
        const int32_t ticksNow = platform::thePlatform != nullptr ? platform::thePlatform->ticks() : 0;
        // The base is chosen so that timer() reads the given value right now: at tick 1000 a value
        // of 60 stores 940, and 30 ticks later timer() gives 90. The subtraction is unsigned
        // because signed overflow is undefined.
        timerBase = static_cast<int32_t>(static_cast<uint32_t>(ticksNow) - static_cast<uint32_t>(value.toInteger()));
        break;
    }
    case sym::kFloatPrecision:
        setFloatPrecision(value.toInteger());
        break;
    case sym::kRandomSeed:
        seedRandom(static_cast<uint32_t>(value.toInteger()));
        break;
    case sym::kBgColor:
        if (value.typeCode() == sym::kColor) {
            bgColor = static_cast<values::ColorObject*>(value.object())->rgbValue();
        } else if (value.isInteger()) {
            bgColor = value.toInteger();
        }
        // The background shows wherever no sprite covers it, so the whole stage has to be drawn
        // again.
        dirtyRect = stageRect;
        break;
    case sym::kRotation: {
        const int32_t turn = value.toInteger();
        // Only the integers 0, 90 and -90 are accepted, and the current orientation set again does
        // nothing. The stage's own pixels stay the same under a turn, so the stage is forced out
        // to the screen through the new mapping in present() and not marked dirty.
        if (value.isInteger() && (turn == 0 || turn == 90 || turn == -90) && turn != orientation) {
            orientation = turn;
            forcedRect = stageRect;
        }
        break;
    }
    case sym::kActorList:
        if (value.typeCode() == sym::kList && value.object() != actorList_.object()) {
            // The movie keeps its own list object; it takes the items and the sorted flag.
            const auto& given = *static_cast<values::List*>(value.object());
            // The items are copied before the old actors are deleted, so the refill no longer
            // depends on the given list.
            const std::vector<Datum> items = given.items();
            const bool sorted = given.isSorted();
            values::List& actors = actorList();
            while (actors.count() > 0)
                actors.deleteAt(actors.count());
            for (const Datum& item : items)
                actors.append(item);
            // A sorted list's items are in order already; sorting keeps them and sets the flag.
            if (sorted) actors.sort();
        }
        break;
    case sym::kIdleHandlerPeriod:
        idleHandlerPeriod = value.toInteger();
        break;
    case sym::kRolloverPeriod:
        rolloverPeriod = value.toInteger();
        break;
    default:
        break;
    }
    return false;
}

// Makes a bitmap member for `new`. args[0] is the #bitmap symbol already tested in call(); the
// optional args[1] says where to put the member. Gives void when the member table does not take
// it.
Datum Movie::newBitmapMember(int argc, Datum* const* args) {
    // The slot: a member's own, or the first free one of a cast library.
    int32_t number = 0;
    int32_t castLib = 1;
    bool firstFree = true;
    if (argc >= 2) {
        const Datum& where = *args[1];
        // A member with a number gives its own slot. One numbered 0 only names its cast library,
        // which is then searched for a free slot, as with a plain integer.
        if (const cast::Member* member = cast::memberOf(where)) {
            castLib = member->castLib();
            number = member->number();
            firstFree = number == 0;
        } else if (where.typeCode() == sym::kInteger) {
            castLib = where.toInteger();
        }
    }
    if (firstFree) {
        // Keys run upwards from the library's first; the walk ends within one
        // step past the table's size.
        int64_t key = castLib == 0 ? 1 : (int64_t{castLib} - 1) * 65536 + 1;
        for (int32_t steps = 0; steps <= members_.size(); ++steps, ++key) {
            // A key packs number and library: library 2 starts at key 65537, which splits into
            // number 1 and library 2. Past number 65535 the walk runs on into the next library, so
            // the library is taken from the key as well.
            const auto keyNumber = static_cast<int32_t>(key % 65536);
            const auto keyCastLib = static_cast<int32_t>(key / 65536 + 1);
            if (members_.findMember(keyNumber, keyCastLib).isVoid()) {
                number = keyNumber;
                castLib = keyCastLib;
                break;
            }
        }
    }
    Datum member(new cast::BitmapMember(number, castLib, 0, 0, colorDepth, 0, 0, false, kNewBitmapMatteThreshold,
                                        String(), String(), 0, 0, 0, 0, 0, false),
                 values::adoptRef);
    if (!members_.addMember(member)) return Datum();
    return member;
}

} // namespace kestrel::engine
