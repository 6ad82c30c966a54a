#pragma once
// Ogg Vorbis encoding of synthesised sounds (fixed stream serial, so the same
// samples give the same bytes).
#include "tools/kmvtool/Result.h"

#include <cstdint>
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

} // namespace kestrel::kmvtool
