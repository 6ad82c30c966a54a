/*
 * Supplies the fallback behaviour a value class inherits until it overrides it: a refusal by
 * false, void, zero or kIncomparable, with an alert for arithmetic and counting. callv() goes
 * through the virtual call(), so a class that overrides only call() answers both entry points.
 * destroy() is where release() ends up when the count reaches zero.
 */
#include "values/ObjectBase.h"

#include "platform/Alert.h"
#include "values/Datum.h"
#include "values/String.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

ObjectBase::~ObjectBase() = default;

void ObjectBase::destroy() noexcept {
    // The shared void object's count is not balanced and may pass through 0.
    if (this != sharedVoidObject()) delete this;
}

Datum ObjectBase::callv(int32_t methodId, int argc, Datum* const* args) {
    Datum result;
    // An unhandled method leaves the fresh Datum untouched, so the caller gets void and cannot
    // tell this from a method that answered void.
    call(methodId, argc, result, args, true);
    return result;
}

int ObjectBase::compare(const Datum& other, int /*mode*/) { return other.object() == this ? 0 : kIncomparable; }

Datum ObjectBase::arithmetic(int32_t /*op*/, const Datum& /*other*/) {
    platform::alert("This object does not support arithmetic operations");
    return Datum(this, shareRef);
}

int32_t ObjectBase::count() {
    platform::alert("This object does not support the count() function");
    return 0;
}

bool ObjectBase::call(int32_t /*methodId*/, int /*argc*/, Datum& /*result*/, Datum* const* /*args*/, bool /*flag*/) {
    return false;
}

Datum ObjectBase::getProp(int32_t propId) {
    if (propId == sym::kIlk) return Datum(new SymbolObject(typeCode()), adoptRef);
    return Datum();
}

bool ObjectBase::setProp(int32_t /*propId*/, const Datum& /*value*/) { return false; }
bool ObjectBase::isInteger() { return false; }
bool ObjectBase::isFloat() { return false; }
int32_t ObjectBase::toInteger() { return 0; }
double ObjectBase::toFloat() { return 0.0; }

Datum ObjectBase::arithmeticWithScalarLeft(int32_t /*op*/, const Datum& /*left*/) { return Datum(); }

} // namespace kestrel::values
