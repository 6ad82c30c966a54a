/*
 * Forwards a Datum's operations to the object it holds and builds the comparison operators on that
 * object's compare. It also keeps shared Datums for the integers zero and one, filled during
 * static initialization and handed out by reference. constantsSet tells the accessors whether the
 * pair is filled, so the first use after a reset makes it again.
 */
#include "values/Datum.h"

#include <memory>

#include "values/String.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

Datum::Datum(const SymbolObject& symbol) : object_(new SymbolObject(symbol.id())) {}
Datum::Datum(const String& text) : object_(new String(text)) {}
Datum::Datum(const char* text) : object_(new String(text)) {}

String Datum::toString() const { return object_->toString(); }

Datum Datum::getProp(int32_t propId) const { return object_->getProp(propId); }

// Up to 8 arguments use the stack arrays, and more go to the heap. The copies and the pointer
// array are gone once this returns, so the callee must not keep the pointers.
Datum Datum::callv(int32_t methodId, std::initializer_list<Datum> args) const {
    constexpr std::size_t kOnStack = 8;
    const std::size_t argc = args.size();
    // The arguments are copies: the callee may change its argument Datums.
    Datum stackCopies[kOnStack];
    Datum* stackPointers[kOnStack];
    std::unique_ptr<Datum[]> heapCopies;
    std::unique_ptr<Datum*[]> heapPointers;
    Datum* copies = stackCopies;
    Datum** pointers = stackPointers;
    if (argc > kOnStack) {
        heapCopies = std::make_unique<Datum[]>(argc);
        heapPointers = std::make_unique<Datum*[]>(argc);
        copies = heapCopies.get();
        pointers = heapPointers.get();
    }
    std::size_t i = 0;
    for (const Datum& arg : args) {
        copies[i] = arg;
        pointers[i] = &copies[i];
        ++i;
    }
    return object_->callv(methodId, static_cast<int>(argc), pointers);
}

// The same object is equal to itself without asking compare.
bool operator==(const Datum& a, const Datum& b) { return a.object() == b.object() || a.object()->compare(b, 0) == 0; }

bool operator!=(const Datum& a, const Datum& b) { return !(a == b); }

// Equality and this operator compare in mode 0, the other orderings in mode 1.
bool operator<(const Datum& a, const Datum& b) { return a.object() != b.object() && a.object()->compare(b, 0) == -1; }

bool operator>(const Datum& a, const Datum& b) { return a.object() != b.object() && a.object()->compare(b, 1) == 1; }

// Tests for 0 or -1 instead of negating operator>, so a pair for which compare gives some other
// result does not count as ordered.
bool operator<=(const Datum& a, const Datum& b) {
    if (a.object() == b.object()) return true;
    const int result = a.object()->compare(b, 1);
    return result == 0 || result == -1;
}

bool operator>=(const Datum& a, const Datum& b) {
    if (a.object() == b.object()) return true;
    const int result = a.object()->compare(b, 1);
    return result == 0 || result == 1;
}

Datum arithmetic(int32_t op, const Datum& a, const Datum& b) { return a.object()->arithmetic(op, b); }

namespace {

struct ConstantPair {
    Datum zero;
    Datum one;
};
// Constant-initialized void and never destroyed, like the pool the two integers
// live in, so they stay valid through program exit.
union ConstantStorage {
    ConstantPair pair;
    constexpr ConstantStorage() noexcept : pair() {}
    ~ConstantStorage() {}
};
// constinit guarantees that the storage is ready before any dynamic initializer runs, so values
// set by an early call are not overwritten by a later construction.
constinit ConstantStorage constants;
bool constantsSet = false;

} // namespace

void setConstantValues() {
    constants.pair.zero = Datum(0);
    constants.pair.one = Datum(1);
    constantsSet = true;
}

// References handed out earlier stay valid but read as void until the pair is set again.
void resetConstantValues() {
    constants.pair.zero = Datum();
    constants.pair.one = Datum();
    constantsSet = false;
}

namespace {
// Made during static initialization too (the shell may set them again), so
// that first use never shows up as new live pool slots.
[[maybe_unused]] const bool constantsAtStart = (setConstantValues(), true);
} // namespace

// The check also serves initializers in other files that run before constantsAtStart.
const Datum& zeroValue() {
    if (!constantsSet) setConstantValues();
    return constants.pair.zero;
}

const Datum& oneValue() {
    if (!constantsSet) setConstantValues();
    return constants.pair.one;
}

} // namespace kestrel::values
