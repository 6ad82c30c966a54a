#pragma once
// Named constants for the built-in symbol ids (100..363). Type codes, property,
// method, event and operator ids are all symbol ids: sym::kLocH is 125.
#include <cstdint>

namespace kestrel::values::sym {

enum : int32_t {
#define KESTREL_SYMBOL(id, constant, name) constant = id,
#include "values/BuiltinSymbols.inc"
#undef KESTREL_SYMBOL
};

inline constexpr int32_t kFirstBuiltin = kVoid;
inline constexpr int32_t kLastBuiltin = kSize;
inline constexpr int32_t kBuiltinCount = kLastBuiltin - kFirstBuiltin + 1;
static_assert(kFirstBuiltin == 100 && kLastBuiltin == 363 && kBuiltinCount == 264);

// The first id after the built-in ones; where interning starts until the movie
// definition sets its own next free id.
inline constexpr int32_t kFirstFreeId = kLastBuiltin + 1;

} // namespace kestrel::values::sym
