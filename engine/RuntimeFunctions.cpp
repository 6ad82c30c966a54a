/*
 * Passes calls from scripts on to the movie, the random generator, the value parser, the audio
 * device and the platform, converting script values on the way. Functions that need the movie or
 * the platform test the global pointer on each call, so they can run before either exists. Sprites
 * take two steps: sprite() only makes a reference, and spriteOf() later turns it into the object
 * in the channel. Nothing is stored here, but random() advances the shared generator and value()
 * writes the shared parser settings.
 */
#include "engine/RuntimeFunctions.h"

#include <cmath>
#include <cstdlib>

#include "cast/Member.h"
#include "cast/MemberTable.h"
#include "cast/SoundMember.h"
#include "engine/Movie.h"
#include "engine/RandomNumbers.h"
#include "engine/SpriteObject.h"
#include "engine/SpriteRef.h"
#include "platform/PlatformObject.h"
#include "sound/AudioDevice.h"
#include "values/PointObject.h"
#include "values/String.h"
#include "values/SymbolObject.h"
#include "values/SymbolTable.h"
#include "values/ValueParser.h"

namespace kestrel::engine {

namespace sym = values::sym;

void goToFrame(int32_t frame) {
    if (theMovie != nullptr) theMovie->goToFrame(frame);
}

void go(const Datum& target) {
    if (theMovie != nullptr) theMovie->go(target);
}

int32_t marker(const Datum& value) { return theMovie != nullptr ? theMovie->marker(value) : 0; }

Datum sprite(const Datum& value) {
    switch (value.typeCode()) {
    case sym::kInteger:
    case sym::kFloat:
        // The channel number is not checked here; a number out of range ends at the spare object
        // once spriteOf() resolves the reference.
        return makeSpriteRef(value.toInteger());
    case sym::kString:
        return makeSpriteRef(1);
    case sym::kSprite:
        return value;
    case sym::kMember:
        return makeSpriteRef(cast::memberOf(value)->number());
    default:
        return Datum();
    }
}

SpriteObject* spriteOf(const Datum& value) {
    if (theMovie == nullptr) return nullptr;
    if (const SpriteRef* ref = spriteRefOf(value)) return &theMovie->spriteOf(ref->channel());
    if (SpriteObject* object = spriteObjectOf(value)) return object;
    if (value.typeCode() == sym::kInteger || value.typeCode() == sym::kFloat)
        return &theMovie->spriteOf(value.toInteger());
    // -1 lies outside the channels, so Movie::spriteOf() answers with the spare object.
    return &theMovie->spriteOf(-1);
}

Datum member(const Datum& value) { return theMovie != nullptr ? theMovie->members().member(value) : Datum(); }

Datum member(const Datum& value, const Datum& castLib) {
    return theMovie != nullptr ? theMovie->members().member(value, castLib) : Datum();
}

int32_t mouseH() { return theMovie != nullptr ? theMovie->mouseH() : 0; }

int32_t mouseV() { return theMovie != nullptr ? theMovie->mouseV() : 0; }

void updateStage() {
    if (theMovie != nullptr) theMovie->updateStage();
}

void quit() {
    if (theMovie != nullptr) theMovie->quit();
}

int32_t random(int32_t n) {
    const int32_t r = nextRandom();
    // With n = 10 the number 32767 gives 7 + 1 = 8. The generator stops at 32767, so for an n
    // above 32768 the result still never passes 32768. The sequence moves on by one for any n.
    return n >= 1 ? r % n + 1 : r;
}

Datum abs(const Datum& value) {
    if (value.typeCode() == sym::kInteger) {
        const int32_t n = value.toInteger();
        // The absolute value wraps at the one integer that has none.
        return Datum(static_cast<int32_t>(n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n)));
    }
    if (value.typeCode() == sym::kFloat) return Datum(std::fabs(value.toFloat()));
    return Datum();
}

Datum point(const Datum& h, const Datum& v) { return values::pointFromValues(h, v); }

Datum string(const Datum& value) {
    if (value.typeCode() == sym::kString) return value;
    if (value.typeCode() == sym::kSymbol)
        return Datum(values::symbolTable().nameOfId(static_cast<values::SymbolObject*>(value.object())->id()));
    return Datum(value.toString());
}

Datum symbol(const Datum& value) {
    if (value.typeCode() == sym::kSymbol) return value;
    if (value.typeCode() == sym::kString)
        return values::internSymbol(static_cast<values::String*>(value.object())->view());
    return Datum();
}

Datum concatValues(const Datum& a, const Datum& b) {
    // The left side must be a string object to take the concat call; `b` is handed over
    // unconverted.
    const Datum text = a.typeCode() == sym::kString ? a : Datum(a.toString());
    return text.callv(sym::kConcat, {b});
}

Datum value(const Datum& text) {
    // The settings are shared, so the movie's kind is written before each parse. Without a movie
    // the last one set stays in force.
    if (theMovie != nullptr) values::valueParserSettings().parsedPropListKind = theMovie->parsedPropListKind;
    return values::value(text);
}

Datum playSound(int32_t channel, const Datum& sound) {
    if (theMovie == nullptr) return values::zeroValue();
    Datum found;
    switch (sound.typeCode()) {
    case sym::kInteger:
        // Zero is no member number here but the request to stop the channel, so it is caught
        // before the lookup.
        if (sound.toInteger() == 0) {
            if (sound::theAudioDevice != nullptr) sound::theAudioDevice->stopChannel(channel);
            return values::zeroValue();
        }
        // A bare number is looked up in cast library 1 only.
        found = theMovie->members().findMember(sound.toInteger(), 1);
        break;
    case sym::kString:
    case sym::kMember:
        found = theMovie->members().resolveMember(sound);
        break;
    default:
        return values::zeroValue();
    }
    cast::Member* m = cast::memberOf(found);
    // The type test must come before the cast, which is unchecked. A member that is missing or of
    // another type plays nothing and reports nothing.
    if (m != nullptr && m->memberType() == sym::kSound) static_cast<cast::SoundMember*>(m)->play(channel);
    return values::zeroValue();
}

int32_t clock() { return platform::thePlatform != nullptr ? platform::thePlatform->now() : 0; }

int32_t timer() {
    if (theMovie == nullptr || platform::thePlatform == nullptr) return 0;
    // Unsigned subtraction stays right when the tick count wraps: a base of 2147483647 and a count
    // of -2147483648 give 1. setProp() for kTimer sets the base with the same arithmetic.
    return static_cast<int32_t>(static_cast<uint32_t>(platform::thePlatform->ticks()) -
                                static_cast<uint32_t>(theMovie->timerBase));
}

Datum callMovie(int32_t methodId, int argc, Datum* const* args) {
    if (theMovie == nullptr) return Datum();
    return theMovie->callv(methodId, argc, args);
}

} // namespace kestrel::engine
