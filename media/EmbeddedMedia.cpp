#include "media/EmbeddedMedia.h"

// Bounds of the container that EmbeddedMedia.S pulls in with .incbin.
extern "C" const std::uint8_t kestrel_media_start[];
extern "C" const std::uint8_t kestrel_media_end[];

namespace kestrel::media {

std::span<const std::uint8_t> embeddedMedia() {
    return {kestrel_media_start, static_cast<std::size_t>(kestrel_media_end - kestrel_media_start)};
}

} // namespace kestrel::media
