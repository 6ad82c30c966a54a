/*
 * Carries out the integer rules for comparison and arithmetic, taking the left operand as a plain
 * int32_t so that a caller needs no IntegerObject. The right operand's type decides: void and
 * integers stay in 32-bit arithmetic, floats and numeric strings move to double except for mod,
 * and other types apply the operation themselves. Integer division or mod by zero raises an alert
 * and gives void; the double path has no such check.
 */
#include "values/IntegerObject.h"

#include <cstdio>

#include "platform/Alert.h"
#include "values/Datum.h"
#include "values/NumericRules.h"
#include "values/String.h"

namespace kestrel::values {

namespace detail {
void reportDivisionByZero() { platform::alert("Division by zero"); }
} // namespace detail

namespace {

bool isArithmeticOp(int32_t op) {
    return op == sym::kAdd || op == sym::kSubtract || op == sym::kMultiply || op == sym::kDivide || op == sym::kMod;
}

// Expects an op that passed isArithmeticOp(), because anything but the four named cases is
// computed as mod. A zero divisor breaks out of the switch to the shared report at the end.
Datum integerOp(int32_t x, int32_t op, int32_t y) {
    switch (op) {
    case sym::kAdd:
        return Datum(detail::wrapAdd(x, y));
    case sym::kSubtract:
        return Datum(detail::wrapSubtract(x, y));
    case sym::kMultiply:
        return Datum(detail::wrapMultiply(x, y));
    case sym::kDivide:
        if (y == 0) break;
        return Datum(detail::wrapDivide(x, y));
    default: // mod
        if (y == 0) break;
        return Datum(detail::wrapModulo(x, y));
    }
    detail::reportDivisionByZero();
    return Datum();
}

// The four operations other than mod in double precision.
Datum floatOp(double x, int32_t op, double y) {
    // Mod has to be routed to integerOp() before this point, since the default case divides.
    switch (op) {
    case sym::kAdd:
        return Datum(x + y);
    case sym::kSubtract:
        return Datum(x - y);
    case sym::kMultiply:
        return Datum(x * y);
    default: // divide: IEEE, so a zero divisor gives an infinity or NaN
        return Datum(x / y);
    }
}

} // namespace

String IntegerObject::toString() {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", value_);
    return String(text, length);
}

ObjectBase* IntegerObject::duplicate() { return new IntegerObject(value_); }

int IntegerObject::compare(const Datum& other, int /*mode*/) { return compareOf(value_, other); }

int IntegerObject::compareOf(int32_t x, const Datum& other) {
    ObjectBase* object = other.object();
    switch (object->typeCode()) {
    case sym::kVoid:
        // Void counts as 0, so integer 0 equals void, whereas a float and void are incomparable.
        return detail::compareIntegers(x, 0);
    case sym::kInteger:
        return detail::compareIntegers(x, object->toInteger());
    case sym::kFloat:
        return detail::compareWithTolerance(x, object->toFloat());
    case sym::kString:
        return object->isInteger() ? detail::compareIntegers(x, object->toInteger()) : kIncomparable;
    default:
        return kIncomparable;
    }
}

Datum IntegerObject::arithmetic(int32_t op, const Datum& other) {
    // Datum(this, shareRef) is only built where a component-wise class needs it.
    if (other.typeCode() <= sym::kString) return arithmeticOf(value_, Datum(), op, other);
    return arithmeticOf(value_, Datum(this, shareRef), op, other);
}

// The right operand's type also sets the result's type: 5 / 2 stays an integer and gives 2, while
// 5 / 2.0 gives 2.5.
Datum IntegerObject::arithmeticOf(int32_t x, const Datum& self, int32_t op, const Datum& other) {
    if (!isArithmeticOp(op)) return Datum();
    ObjectBase* object = other.object();
    switch (object->typeCode()) {
    case sym::kVoid:
    case sym::kInteger:
        return integerOp(x, op, object->toInteger());
    case sym::kFloat: {
        // For mod, a divisor of 2.5 becomes 3 and -2.5 becomes -2; 0.4 becomes 0 and ends in the
        // division by zero report.
        const double y = object->toFloat();
        // mod takes the divisor as y + 0.5 truncated, whatever the sign of y.
        if (op == sym::kMod) return integerOp(x, op, detail::truncateToInt32(y + 0.5));
        return floatOp(x, op, y);
    }
    case sym::kString:
        if (op == sym::kMod) {
            if (!object->isInteger()) return Datum();
            return integerOp(x, op, object->toInteger());
        }
        // Single precision has a 24-bit significand, so a large x can change on the way: 16777217
        // enters the operation as 16777216.
        if (!object->isFloat()) return Datum();
        // The integer passes through single precision first.
        return floatOp(static_cast<double>(static_cast<float>(x)), op, object->toFloat());
    default:
        return object->arithmeticWithScalarLeft(op, self);
    }
}

} // namespace kestrel::values
