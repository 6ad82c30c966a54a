#pragma once
// value(): text back into a value. Reads numbers (a leading minus sign
// included), quoted strings, symbols, lists and property lists, and the forms
// point(h, v), rect(l, t, r, b), rgb(r, g, b), paletteIndex(i), sprite n and
// member m: the string forms the value classes print. Text after the value is
// ignored; text that does not start with a value, a malformed list, or lists
// nested more than kMaxDepth deep give void. Never reads past the text.
#include <cstdint>
#include <string_view>

#include "values/Datum.h"

namespace kestrel::values {

// Sprites and members live above the value model: the engine installs these to
// resolve `sprite n` and `member m`. Without them both forms give void.
// A sprite reference to channel `channel`, or void.
using SpriteResolver = Datum (*)(int32_t channel);
// Member `member` (a number or a name) of cast library `castLib`, or found by
// number or name in any cast library when `castLib` is 0; void when none.
using MemberResolver = Datum (*)(const Datum& member, int32_t castLib);

// Values nest at most this deep (a list in a list counts two); deeper text
// gives void, so that no input can exhaust the stack.
inline constexpr int kMaxValueDepth = 256;

struct ValueParserSettings {
    // The kind of the property lists the parser builds: true, PropListArray
    // (keys of any kind); false, PropListMap (symbol keys only; other pairs
    // are dropped). The movie copies its `parsedPropListKind` here. "[:]" is
    // always an empty PropListArray.
    bool parsedPropListKind = false;
    SpriteResolver resolveSprite = nullptr;
    MemberResolver resolveMember = nullptr;
};

// The settings value() uses; main thread only.
ValueParserSettings& valueParserSettings();
// Back to the defaults (map kind, no resolvers).
void resetValueParserSettings();

// A string: the value its text starts with (void when there is none). Anything
// else: the value itself.
Datum value(const Datum& x);
// The value `text` starts with, parsed with the given settings.
Datum parseValue(std::string_view text, const ValueParserSettings& settings);

} // namespace kestrel::values
