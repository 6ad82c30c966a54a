#pragma once
// Datum: the handle through which every value is passed. A Datum always refers
// to an object (the shared void object when it holds nothing) and owns one
// reference to it; copies share the object, duplicate() copies a value.
//
// One pointer wide: nothing derives from Datum, so it has no vtable and a list
// of Datums is an array of pointers.
#include <cstdint>
#include <initializer_list>

#include "values/FloatObject.h"
#include "values/IntegerObject.h"
#include "values/ObjectBase.h"
#include "values/VoidObject.h"

namespace kestrel::values {

class String;
class SymbolObject;

// Tags for taking an existing object: adopt the creator's reference, or add one.
struct AdoptRef {};
struct ShareRef {};
inline constexpr AdoptRef adoptRef{};
inline constexpr ShareRef shareRef{};

class Datum {
  public:
    // Void; takes no reference.
    constexpr Datum() noexcept : object_(&detail::sharedVoid.object) {}
    // A new integer or float from the pool.
    Datum(int32_t value) : object_(new IntegerObject(value)) {}
    Datum(double value) : object_(new FloatObject(value)) {}
    // A new symbol object with the same id.
    Datum(const SymbolObject& symbol);
    // A new string object holding a copy of the text (null: the empty text).
    Datum(const String& text);
    Datum(const char* text);
    // Takes over the reference the creator holds (right after `new`).
    Datum(ObjectBase* object, AdoptRef) noexcept : object_(object) {}
    // Refers to `object` and adds one reference.
    Datum(ObjectBase* object, ShareRef) noexcept : object_(object) { object_->addRef(); }

    Datum(const Datum& other) noexcept : object_(other.object_) { object_->addRef(); }
    // Leaves `other` void.
    Datum(Datum&& other) noexcept : object_(other.object_) { other.object_ = &detail::sharedVoid.object; }
    Datum& operator=(const Datum& other) noexcept {
        if (this != &other) {
            other.object_->addRef();
            ObjectBase* old = object_;
            object_ = other.object_;
            old->release();
        }
        return *this;
    }
    Datum& operator=(Datum&& other) noexcept {
        if (this != &other) {
            ObjectBase* old = object_;
            object_ = other.object_;
            other.object_ = &detail::sharedVoid.object;
            old->release();
        }
        return *this;
    }
    ~Datum() { object_->release(); }

    ObjectBase* object() const noexcept { return object_; }
    int32_t typeCode() const { return object_->typeCode(); }
    bool isVoid() const { return object_->typeCode() == sym::kVoid; }

    // The object operations, forwarded.
    String toString() const;
    Datum duplicate() const { return Datum(object_->duplicate(), adoptRef); }
    bool isInteger() const { return object_->isInteger(); }
    bool isFloat() const { return object_->isFloat(); }
    int32_t toInteger() const { return object_->toInteger(); }
    double toFloat() const { return object_->toFloat(); }
    int32_t count() const { return object_->count(); }
    Datum getProp(int32_t propId) const;
    bool setProp(int32_t propId, const Datum& value) const { return object_->setProp(propId, value); }
    // Calls a method with the given arguments (copied into a local array; more
    // than eight go to the heap) through the object's callv().
    Datum callv(int32_t methodId, std::initializer_list<Datum> args = {}) const;

  private:
    ObjectBase* object_;
};

// Comparison. The same object: equal at once. Otherwise the left operand's
// compare(): ==, != and < in mode 0 (strings ignore case), >, <= and >= in mode
// 1 (strings respect case). Incomparable values make all but != false.
bool operator==(const Datum& a, const Datum& b);
bool operator!=(const Datum& a, const Datum& b);
bool operator<(const Datum& a, const Datum& b);
bool operator>(const Datum& a, const Datum& b);
bool operator<=(const Datum& a, const Datum& b);
bool operator>=(const Datum& a, const Datum& b);

// Arithmetic: the left operand's arithmetic() with the op's symbol id.
Datum arithmetic(int32_t op, const Datum& a, const Datum& b);
inline Datum add(const Datum& a, const Datum& b) { return a.object()->arithmetic(sym::kAdd, b); }
inline Datum subtract(const Datum& a, const Datum& b) { return a.object()->arithmetic(sym::kSubtract, b); }
inline Datum multiply(const Datum& a, const Datum& b) { return a.object()->arithmetic(sym::kMultiply, b); }
inline Datum divide(const Datum& a, const Datum& b) { return a.object()->arithmetic(sym::kDivide, b); }

// The process-wide integers 0 and 1 that methods hand out as constant results
// (0: nothing found, or a method that only acts; 1: yes). Made during static
// initialization; setConstantValues() makes them anew, resetConstantValues()
// makes them void (the shell, at exit), and after that first use makes them
// again. Main thread only.
const Datum& zeroValue();
const Datum& oneValue();
void setConstantValues();
void resetConstantValues();

} // namespace kestrel::values
