#pragma once
// The base class of every scripted value. An object carries its type code (a
// built-in symbol id, sym::kInteger...) and a reference count, starts with one
// reference owned by its creator, and is deleted through its virtual destructor
// when the last Datum lets go.
//
// The first fourteen virtual operations and their order are the object
// interface every class keeps: destructor, callv, toString, duplicate,
// compare, arithmetic, count, call, getProp, setProp, isInteger, isFloat,
// toInteger, toFloat. Operations that take a symbol id treat an unknown id as
// "not handled", never as an error.
#include <cstdint>

namespace kestrel::values {

class Datum;
class String;

class ObjectBase {
  public:
    constexpr explicit ObjectBase(int32_t typeCode) noexcept : typeCode_(typeCode) {}
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

    // 1. Releases whatever the object holds.
    virtual ~ObjectBase();
    // 2. Calls the method `methodId` with `argc` arguments and returns its value:
    //    by default call() into a void result with the flag true.
    virtual Datum callv(int32_t methodId, int argc, Datum* const* args);
    // 3. The string form (numbers as digits, strings quoted, "#name" for symbols).
    virtual String toString() = 0;
    // 4. A copy with one reference for the caller (value classes), or this
    //    object with one more reference (shared classes).
    virtual ObjectBase* duplicate() = 0;
    // 5. 0 equal, 1 this greater, -1 this less, kIncomparable; mode 1 makes
    //    string comparison case-sensitive. Default: 0 for this very object.
    virtual int compare(const Datum& other, int mode);
    // 6. `op` is sym::kAdd, kSubtract, kMultiply, kDivide or kMod; the left
    //    operand's class decides. Default: alert, and the result is this object.
    virtual Datum arithmetic(int32_t op, const Datum& other);
    // 7. Default: alert and 0.
    virtual int32_t count();
    // 8. Handled when the class knows the method and `argc` fits; the value goes
    //    to `result`. `flag` is true through callv(). Default: false.
    virtual bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag);
    // 9. Default: sym::kIlk gives the symbol of the type code, anything else void.
    virtual Datum getProp(int32_t propId);
    // 10. Default: false (not handled).
    virtual bool setProp(int32_t propId, const Datum& value);
    // 11-14. Whether toInteger/toFloat give a meaningful number. Default: false, 0.
    virtual bool isInteger();
    virtual bool isFloat();
    virtual int32_t toInteger();
    virtual double toFloat();

    // Appended operation, answered by point, rect, list and intList: the result
    // of `left op this` for a scalar (void, integer or float) left operand,
    // built by mapping `left op component` over this object's components (each
    // via left's arithmetic()). The scalar classes forward every right operand
    // they do not handle themselves here. Default: void.
    virtual Datum arithmeticWithScalarLeft(int32_t op, const Datum& left);

    int32_t typeCode() const { return typeCode_; }
    int32_t refCount() const { return refCount_; }

    // Reference counting is not locked: values live on the main thread only.
    // Counts change modulo 2^32, so the shared void object's unbalanced count
    // never overflows.
    void addRef() noexcept { refCount_ = static_cast<int32_t>(static_cast<uint32_t>(refCount_) + 1u); }
    // Drops one reference; deletes the object when it was the last one (never the
    // shared void object).
    void release() noexcept {
        refCount_ = static_cast<int32_t>(static_cast<uint32_t>(refCount_) - 1u);
        if (refCount_ == 0) destroy();
    }

    // compare() result for values that cannot be compared.
    static constexpr int kIncomparable = -10;

  protected:
    // For the one class whose objects change kind: a script instance that
    // becomes the script object of a script member (instance to script).
    void setTypeCode(int32_t typeCode) noexcept { typeCode_ = typeCode; }

  private:
    void destroy() noexcept;

    int32_t typeCode_;
    int32_t refCount_ = 1;
};

} // namespace kestrel::values
