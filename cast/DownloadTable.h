#pragma once
// The player's table of network downloads: eight slots that a finished
// download would fill with its address and bytes. Nothing in the player
// starts a download, so every slot stays empty and a lookup finds nothing.
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrel::cast {

// The bytes of a finished download of `address` (compared without case), or
// an empty span when no slot holds one.
std::span<const std::uint8_t> finishedDownload(std::string_view address);

} // namespace kestrel::cast
