#pragma once
// Numeric helpers shared by the scalar classes and strings (internal).
#include <cmath>
#include <cstdint>
#include <limits>

#include "values/ObjectBase.h"

namespace kestrel::values::detail {

// Doubles within 1e-13 of each other are equal; NaN is incomparable.
inline int compareWithTolerance(double x, double y) {
    if (std::fabs(x - y) < 1e-13) return 0;
    if (x > y) return 1;
    if (x < y) return -1;
    return ObjectBase::kIncomparable;
}

inline int compareIntegers(int32_t x, int32_t y) { return x > y ? 1 : (x < y ? -1 : 0); }

// Truncation toward zero into 32 bits: saturates outside the range, NaN gives 0.
inline int32_t truncateToInt32(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// Rounding half away from zero: x + 0.5 (x - 0.5 below zero), truncated.
inline int32_t roundHalfAway(double x) { return truncateToInt32(x >= 0.0 ? x + 0.5 : x - 0.5); }

// Two's-complement wrapping arithmetic on 32 bits.
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSubtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapMultiply(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Truncating division and its remainder for b != 0; INT_MIN / -1 wraps to INT_MIN
// and INT_MIN mod -1 is 0.
inline int32_t wrapDivide(int32_t a, int32_t b) { return b == -1 ? wrapSubtract(0, a) : a / b; }
inline int32_t wrapModulo(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

// Integer division or mod by zero: an alert, and the result is void.
void reportDivisionByZero();

} // namespace kestrel::values::detail
