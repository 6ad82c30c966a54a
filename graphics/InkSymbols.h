#pragma once
// The ink names scripts may give instead of ink numbers.
#include <cstdint>
#include <optional>

namespace kestrel::graphics {

// The ink number for an ink symbol id (#copy 0 ... #darken 41); nothing for
// any other symbol.
std::optional<int32_t> inkForSymbol(int32_t symbolId);

} // namespace kestrel::graphics
