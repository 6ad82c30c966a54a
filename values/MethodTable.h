#pragma once
// MethodTable: the script methods a value class answers through call(), kept
// as data. A class lists one row per method id: the argument count the method
// takes and the function that runs it. One dispatcher serves every table: it
// finds the row in constant time through an index by id, checks the count and
// runs the function; an id without a row, or another count, is not handled and
// leaves the result as it was (a class that answers a value even then stores
// it before it dispatches).
#include <cstddef>
#include <cstdint>

#include "values/Datum.h"
#include "values/SymbolObject.h"

namespace kestrel::values {

// The arguments of one call: `count` pointers to Datums owned by the caller.
class MethodArgs {
  public:
    MethodArgs(int count, Datum* const* items) noexcept : count_(count), items_(items) {}
    int count() const { return count_; }
    // Argument `index` (0-based, below count()).
    const Datum& operator[](int index) const { return *items_[index]; }

  private:
    int count_;
    Datum* const* items_;
};

// A row's argument count when the method takes any number of arguments.
inline constexpr int8_t kAnyArgCount = -1;

template <class Object> struct MethodRow {
    int32_t id;      // the method's symbol id
    int8_t argCount; // the exact number of arguments it takes, or kAnyArgCount
    // Runs the method; stores its value in `result` (or leaves what the class stored).
    void (*run)(Object& object, MethodArgs args, Datum& result);
};

namespace detail {
// Not constexpr: reaching it while a table is built at compile time stops the
// build with this call, and the reason, in the message.
inline void methodTableRuleBroken(const char* /*reason*/) {}
} // namespace detail

template <class Object, std::size_t RowCount> class MethodTable {
  public:
    // Built at compile time: every id appears once and all ids lie within
    // kIdSpan of the lowest one.
    consteval explicit MethodTable(const MethodRow<Object> (&rows)[RowCount]) {
        if (RowCount == 0 || RowCount >= 255) detail::methodTableRuleBroken("a table holds 1 to 254 rows");
        firstId_ = rows[0].id;
        for (const MethodRow<Object>& row : rows)
            firstId_ = row.id < firstId_ ? row.id : firstId_;
        for (std::size_t i = 0; i < RowCount; ++i) {
            rows_[i] = rows[i];
            const int32_t slot = rows[i].id - firstId_;
            if (slot >= kIdSpan) detail::methodTableRuleBroken("the method ids span more than kIdSpan");
            if (rowOfId_[slot] != 0) detail::methodTableRuleBroken("two rows name the same method");
            rowOfId_[slot] = static_cast<uint8_t>(i + 1);
        }
    }

    // Runs method `methodId` on `object` and answers true when a row names it
    // and `args` has the row's count; otherwise answers false and leaves
    // `result` as it is.
    bool dispatch(Object& object, int32_t methodId, MethodArgs args, Datum& result) const {
        // Unsigned: an id below the first wraps to a large slot.
        const uint32_t slot = static_cast<uint32_t>(methodId) - static_cast<uint32_t>(firstId_);
        if (slot >= static_cast<uint32_t>(kIdSpan)) return false;
        const uint8_t row = rowOfId_[slot];
        if (row == 0) return false;
        const MethodRow<Object>& method = rows_[row - 1];
        if (method.argCount != kAnyArgCount && method.argCount != args.count()) return false;
        method.run(object, args, result);
        return true;
    }

  private:
    static constexpr int32_t kIdSpan = 128;

    MethodRow<Object> rows_[RowCount] = {};
    int32_t firstId_ = 0;
    // Row number + 1 of the ids firstId_ .. firstId_ + kIdSpan - 1; 0 for none.
    uint8_t rowOfId_[kIdSpan] = {};
};

// Methods that several classes answer alike.

// `count`: the object's count().
template <class Object> void countMethod(Object& object, MethodArgs /*args*/, Datum& result) {
    result = Datum(object.count());
}
// `duplicate`: a new copy of the object (duplicate()).
template <class Object> void duplicateMethod(Object& object, MethodArgs /*args*/, Datum& result) {
    result = Datum(object.duplicate(), adoptRef);
}
// `getAt`: the object's getAt() of the first argument's toInteger.
template <class Object> void getAtMethod(Object& object, MethodArgs args, Datum& result) {
    result = Datum(object.getAt(args[0].toInteger()));
}
// `ilk`: the symbol `kind`.
template <class Object, int32_t kind> void ilkMethod(Object& /*object*/, MethodArgs /*args*/, Datum& result) {
    result = symbolValue(kind);
}

} // namespace kestrel::values
