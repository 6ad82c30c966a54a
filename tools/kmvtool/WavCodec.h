#pragma once
// 8-bit PCM WAV files with a "fact" chunk before "fmt ", and a bounded reader
// that walks any RIFF WAVE file's chunks.
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrel::kmvtool {

// Samples in [-1, 1], mono, written as unsigned 8-bit PCM.
std::vector<std::uint8_t> writeWav8(const std::vector<float>& samples, std::uint32_t sampleRate);

struct WavInfo {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t dataBytes = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t frameCount = 0; // sample frames in the data chunk
    bool factBeforeFormat = false;
};

// Walks the chunks (padded to even sizes); needs "fmt " and "data" inside the bytes.
Result<WavInfo> readWav(std::span<const std::uint8_t> bytes);

} // namespace kestrel::kmvtool
