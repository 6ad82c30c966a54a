#include "game/Scripting.h"

#include "platform/Clock.h"
#include "platform/PlatformObject.h"
#include "values/FloatObject.h"

namespace kestrel::game {

void resetTimer() {
    if (platform::thePlatform != nullptr) game().timerBase = platform::thePlatform->ticks();
}

void playEffect(int32_t channel, const Datum& name) {
    if (equals(game().vars.soundon, 1)) engine::playSound(channel, name);
}

void showMember(int32_t channel, const Datum& nameOrNumber) {
    sprite(channel).setProp(sym::kMember, engine::member(nameOrNumber));
}

namespace {

// -1, 0 or 1 as a is below, equal to or above b, by the rule of the values'
// own comparison (floats within 1e-13 are equal); 2 when they do not compare
// as numbers (then the general comparison decides).
int compareNumber(const Datum& a, int32_t b) {
    if (a.typeCode() == sym::kInteger) {
        const int32_t v = a.toInteger();
        return v < b ? -1 : v > b ? 1 : 0;
    }
    if (a.typeCode() == sym::kFloat) {
        const int c = values::FloatObject::compareValues(a.toFloat(), b);
        return c == values::ObjectBase::kIncomparable ? 2 : c;
    }
    return 2;
}

} // namespace

bool lessThan(const Datum& a, int32_t b) {
    const int c = compareNumber(a, b);
    return c == 2 ? a < Datum(b) : c < 0;
}

bool greaterThan(const Datum& a, int32_t b) {
    const int c = compareNumber(a, b);
    return c == 2 ? a > Datum(b) : c > 0;
}

bool equals(const Datum& a, int32_t b) {
    const int c = compareNumber(a, b);
    return c == 2 ? a == Datum(b) : c == 0;
}

bool atLeast(const Datum& a, int32_t b) {
    const int c = compareNumber(a, b);
    return c == 2 ? a >= Datum(b) : c >= 0;
}

bool atMost(const Datum& a, int32_t b) {
    const int c = compareNumber(a, b);
    return c == 2 ? a <= Datum(b) : c <= 0;
}

} // namespace kestrel::game
