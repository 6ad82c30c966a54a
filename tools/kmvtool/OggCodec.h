#pragma once
// Ogg Vorbis encoding of synthesised sounds (fixed stream serial, so the same
// samples give the same bytes) and a decoder for checks.
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrel::kmvtool {

struct OggEncodeOptions {
    int channels = 1;
    long sampleRate = 22050;
    float quality = 0.3f; // Vorbis VBR quality, -0.1 to 1
    int serial = 1;       // the stream serial number
};

// interleaved holds channels * frames samples in [-1, 1].
Result<std::vector<std::uint8_t>> encodeOgg(const std::vector<float>& interleaved, const OggEncodeOptions& options);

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
