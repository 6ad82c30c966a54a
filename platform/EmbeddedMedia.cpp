/*
 * Keeps one process-wide view of the container, empty until set; the bytes themselves are not
 * copied.
 */
#include "platform/EmbeddedMedia.h"

namespace kestrel::platform {
namespace {

std::span<const std::uint8_t> embedded;

} // namespace

void setEmbeddedMedia(std::span<const std::uint8_t> container) { embedded = container; }

std::span<const std::uint8_t> embeddedMedia() { return embedded; }

} // namespace kestrel::platform
