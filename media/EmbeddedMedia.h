#pragma once
// The game's media container, built from the sources in this folder and
// carried inside the program.
#include <cstdint>
#include <span>

namespace kestrel::media {

// The whole container ("KMV!" ... trailer word); valid for the program's lifetime.
std::span<const std::uint8_t> embeddedMedia();

} // namespace kestrel::media
