#pragma once
// Character buffers of texts (internal): room for `length` characters and the
// zero byte. An empty text uses a shared "" that is never written or freed, a
// text of up to kPoolTextLength characters a pool slot, a longer one the heap.
#include <cstdint>

#include "values/ObjectPool.h"

namespace kestrel::values::detail {

inline constexpr int32_t kPoolTextLength = static_cast<int32_t>(ObjectPool::kSlotBytes) - 1;

// Out of memory: outOfMemory().
char* allocateText(int32_t length);
// A heap buffer with room for `capacity` characters and the zero byte.
char* allocateHeapText(int32_t capacity);
// Frees a buffer from allocateText(length) by the same rule.
void freeText(char* text, int32_t length) noexcept;

} // namespace kestrel::values::detail
