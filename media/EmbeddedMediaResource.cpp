#include "media/EmbeddedMedia.h"

#include <windows.h>

namespace kestrel::media {

namespace {

// The container's resource: RCDATA 999 of the program, put there by the build.
constexpr WORD kMediaResource = 999;

} // namespace

std::span<const std::uint8_t> embeddedMedia() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kMediaResource), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (found == nullptr) return {};
    // A loaded resource lies in the program's mapped image: nothing to release.
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return {};
    return {static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(SizeofResource(nullptr, found))};
}

} // namespace kestrel::media
