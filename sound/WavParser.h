#pragma once
// The RIFF WAVE container: the chunk walk that finds a sound's format and its
// samples.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/WaveOutput.h"

namespace kestrel::sound {

struct WavChunks {
    // The data of the last "fmt " and of the last "data" chunk, cut off at the
    // end of the bytes; empty optionals when the chunk is missing.
    std::optional<std::span<const uint8_t>> format;
    std::optional<std::span<const uint8_t>> samples;
};

// True when `bytes` start with "RIFF", a size and "WAVE".
bool isRiffWave(std::span<const uint8_t> bytes);

// Walks the chunks after the 12-byte RIFF header while a whole 8-byte chunk
// header fits. Each chunk's data is padded to an even size, as RIFF lays it out.
WavChunks findWavChunks(std::span<const uint8_t> bytes);

// Reads the format from the data of a "fmt " chunk: at least 16 bytes, the
// extra size only when the chunk holds it. Empty when the chunk is shorter.
std::optional<platform::WaveFormat> readWaveFormat(std::span<const uint8_t> formatChunk);

} // namespace kestrel::sound
