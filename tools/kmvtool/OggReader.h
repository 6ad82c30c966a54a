#pragma once
// Ogg Vorbis streams in a container: where one ends, and a whole decode for checks.
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <span>

namespace kestrel::kmvtool {

struct OggInfo {
    int channels = 0;
    long sampleRate = 0;
    std::int64_t frameCount = 0; // decoded sample frames
};

// Decodes the whole stream from memory; fails on anything the decoder refuses.
Result<OggInfo> decodeOgg(std::span<const std::uint8_t> bytes);

// The length of the Ogg stream that starts at the first byte: its pages up to
// the one marked end-of-stream. 0 when the pages are cut short or malformed.
std::size_t oggStreamLength(std::span<const std::uint8_t> bytes);

} // namespace kestrel::kmvtool
