/*
 * Gives float values their text, their comparison and their arithmetic. An operation is first
 * checked against the five known ones, then the right operand's type picks the route: plain double
 * arithmetic, modulo on rounded integers, or a hand-over to the right operand, which applies this
 * float itself. Text follows the current precision in valueSettings(), so the same value can print
 * differently after that setting changes.
 */
#include "values/FloatObject.h"

#include <algorithm>
#include <cstdio>

#include "values/Datum.h"
#include "values/NumericRules.h"
#include "values/String.h"
#include "values/ValueSettings.h"

namespace kestrel::values {

namespace {

Datum floatArithmetic(double x, int32_t op, double y) {
    switch (op) {
    case sym::kAdd:
        return Datum(x + y);
    case sym::kSubtract:
        return Datum(x - y);
    case sym::kMultiply:
        return Datum(x * y);
    case sym::kDivide: // IEEE: a zero divisor gives an infinity or NaN
        return Datum(x / y);
    default:
        return Datum();
    }
}

// Both sides are integers when the remainder is taken: 7.5 mod 4 becomes 8 mod 4 and gives 0. A
// float divisor of 0.4 arrives here as 0, so it is reported as a division by zero and gives void.
Datum roundedModulo(double x, int32_t divisor) {
    if (divisor == 0) {
        detail::reportDivisionByZero();
        return Datum();
    }
    return Datum(detail::wrapModulo(detail::roundHalfAway(x), divisor));
}

} // namespace

String FloatObject::format(double x, int precision) {
    precision = std::clamp(precision, 0, kMaxPrecision);
    // Enough for 309 integer digits, the sign, the point and kMaxPrecision digits.
    char text[512];
    // snprintf returns the length it wanted to write, or a negative value on failure. The clamp
    // turns a failure into empty text and keeps String from reading past the buffer.
    const int length = std::snprintf(text, sizeof text, "%1.*f", precision, x);
    return String(text, std::clamp(length, 0, static_cast<int>(sizeof text) - 1));
}

String FloatObject::toString() { return format(value_, valueSettings().floatPrecision); }

ObjectBase* FloatObject::duplicate() { return new FloatObject(value_); }

int32_t FloatObject::toInteger() { return detail::roundHalfAway(value_); }

int FloatObject::compareValues(double x, double y) { return detail::compareWithTolerance(x, y); }

int FloatObject::compare(const Datum& other, int /*mode*/) {
    ObjectBase* object = other.object();
    switch (object->typeCode()) {
    case sym::kInteger:
    case sym::kFloat:
        return detail::compareWithTolerance(value_, object->toFloat());
    case sym::kString:
        return object->isFloat() ? detail::compareWithTolerance(value_, object->toFloat()) : kIncomparable;
    default: // void included: a float and void are not comparable
        return kIncomparable;
    }
}

Datum FloatObject::arithmetic(int32_t op, const Datum& other) {
    if (op != sym::kAdd && op != sym::kSubtract && op != sym::kMultiply && op != sym::kDivide && op != sym::kMod) {
        return Datum();
    }
    ObjectBase* object = other.object();
    switch (object->typeCode()) {
    case sym::kVoid:
    case sym::kInteger:
    case sym::kFloat:
        if (op == sym::kMod) return roundedModulo(value_, object->toInteger());
        return floatArithmetic(value_, op, object->toFloat());
    case sym::kString:
        if (!object->isFloat()) return Datum();
        if (op == sym::kMod) return roundedModulo(value_, object->toInteger());
        return floatArithmetic(value_, op, object->toFloat());
    default:
        // shareRef adds the reference that the temporary Datum later releases; adopting would give
        // away one this object does not own. With a List on the right, 1.5 + [1, 2] gives [2.5,
        // 3.5].
        return object->arithmeticWithScalarLeft(op, Datum(this, shareRef));
    }
}

} // namespace kestrel::values
