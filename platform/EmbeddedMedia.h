#pragma once
// The media container carried inside the program, when there is one. The
// program sets it at start (from the game's media); the cast asks for it when
// the movie opens its media. An empty span means that the program carries
// none, and the container is then read from its file beside the program.
#include <cstdint>
#include <span>

namespace kestrel::platform {

// The bytes must stay valid for as long as the program may read media (in
// practice: the embedded block, valid for the whole run). Main thread only.
void setEmbeddedMedia(std::span<const std::uint8_t> container);

// The embedded container, or an empty span when there is none.
std::span<const std::uint8_t> embeddedMedia();

} // namespace kestrel::platform
