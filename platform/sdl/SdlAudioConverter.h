#pragma once
// Converts sampled sound to 8-bit PCM at another rate and channel count with
// SDL's audio stream. Sources: PCM of 8 (unsigned), 16, 24 and 32-bit
// (signed) integers and 32-bit float, 1 to 8 channels; IMA ADPCM, MS ADPCM,
// A-law and mu-law are first expanded by SDL's WAV decoder. Rates from 1000
// to 384000 Hz: outside them a conversion would turn a small block into
// gigabytes of output.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/WaveOutput.h"

namespace kestrel::platform {

class SdlAudioConverter {
  public:
    static constexpr uint32_t kMinRate = 1000;
    static constexpr uint32_t kMaxRate = 384000;
    static constexpr uint16_t kMaxChannels = 8;

    // Prepares a conversion from `source` to `target` (8-bit PCM, 1 or 2
    // channels). `formatChunk` is the source's whole "fmt " chunk data, which
    // the compressed formats need for their block layout (may be empty for
    // PCM and float). False when the pair is not one this converter makes.
    bool open(const WaveFormat& source, std::span<const uint8_t> formatChunk, const WaveFormat& target);

    // Converts `samples` (whole source frames; a trailing part of a frame is
    // dropped) and appends the result to `out`: round(frames x target rate /
    // source rate) frames for PCM, all frames of the whole blocks for the
    // compressed formats. False when the data cannot be converted.
    bool convert(std::span<const uint8_t> samples, std::vector<uint8_t>& out) const;

  private:
    bool convertPcm(std::span<const uint8_t> samples, std::vector<uint8_t>& out) const;
    bool convertCompressed(std::span<const uint8_t> samples, std::vector<uint8_t>& out) const;

    WaveFormat source_{};
    WaveFormat target_{};
    std::vector<uint8_t> formatChunk_;
    bool opened_ = false;
};

} // namespace kestrel::platform
