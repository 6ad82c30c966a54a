/*
 * Lets void stand in for the integer 0 when it is compared with an integer or is the left operand
 * of arithmetic, by handing both to the integer rules.
 */
#include "values/VoidObject.h"

#include "values/Datum.h"
#include "values/NumericRules.h"
#include "values/String.h"

namespace kestrel::values {

namespace detail {
constinit SharedVoid sharedVoid;
} // namespace detail

String VoidObject::toString() { return String("<Void>"); }

ObjectBase* VoidObject::duplicate() { return new VoidObject(); }

int VoidObject::compare(const Datum& other, int /*mode*/) {
    switch (other.typeCode()) {
    case sym::kVoid:
        return 0;
    case sym::kInteger:
        // Void is the left side: against 5 this compares 0 with 5.
        return detail::compareIntegers(0, other.toInteger());
    default:
        return kIncomparable;
    }
}

Datum VoidObject::arithmetic(int32_t op, const Datum& other) {
    return IntegerObject::arithmeticOf(0, Datum(this, shareRef), op, other);
}

} // namespace kestrel::values
