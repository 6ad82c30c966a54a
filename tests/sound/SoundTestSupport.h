#pragma once
// Builders shared by the sound tests: decoded sounds from signed samples,
// RIFF files chunk by chunk, sines, and a frequency measure.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/WaveOutput.h"
#include "sound/DecodedSound.h"
#include "sound/SoundHandle.h"

namespace kestrel::sound::testing {

// A sound holding `samples` as they are (signed 8-bit, interleaved).
inline SoundHandle signedSound(const std::vector<int>& samples, uint16_t channels = 1, uint32_t rate = 22050) {
    DecodedSound* sound = DecodedSound::create(platform::WaveFormat::pcm8(channels, rate), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        sound->data()[i] = static_cast<uint8_t>(static_cast<int8_t>(samples[i]));
    return SoundHandle(sound);
}

inline void putU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void putU32(std::vector<uint8_t>& out, uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// The 16 bytes of a "fmt " chunk (18 with `withExtraSize`).
inline std::vector<uint8_t> formatBytes(const platform::WaveFormat& format, bool withExtraSize = false) {
    std::vector<uint8_t> out;
    putU16(out, format.formatTag);
    putU16(out, format.channels);
    putU32(out, format.samplesPerSec);
    putU32(out, format.avgBytesPerSec);
    putU16(out, format.blockAlign);
    putU16(out, format.bitsPerSample);
    if (withExtraSize) putU16(out, format.extraSize);
    return out;
}

// A RIFF WAVE file put together chunk by chunk, with room to lie about sizes.
class RiffBuilder {
  public:
    RiffBuilder() { bytes_ = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}; }
    // A chunk whose size field says `declaredSize` (its real size by default),
    // padded to an even size unless `pad` is false.
    RiffBuilder& chunk(const char* id, const std::vector<uint8_t>& data, int64_t declaredSize = -1, bool pad = true) {
        bytes_.insert(bytes_.end(), id, id + 4);
        putU32(bytes_, static_cast<uint32_t>(declaredSize >= 0 ? declaredSize : static_cast<int64_t>(data.size())));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        if (pad && (data.size() & 1) != 0) bytes_.push_back(0);
        return *this;
    }
    RiffBuilder& format(const platform::WaveFormat& format) { return chunk("fmt ", formatBytes(format)); }
    RiffBuilder& samples(const std::vector<uint8_t>& data) { return chunk("data", data); }
    // The file, with the RIFF size field filled in.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out = bytes_;
        const auto size = static_cast<uint32_t>(out.size() - 8);
        for (int i = 0; i < 4; ++i)
            out[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        return out;
    }

  private:
    std::vector<uint8_t> bytes_;
};

// PCM format of `bits` per sample (avgBytesPerSec and blockAlign as they should be).
inline platform::WaveFormat pcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    const auto blockAlign = static_cast<uint16_t>(channels * bits / 8);
    return {platform::kWaveFormatPcm, channels, rate, rate * blockAlign, blockAlign, bits, 0};
}

// `frames` frames of a sine of `frequencyHz` at amplitude `amplitude` (0..1)
// in PCM of `bits` (8 unsigned, 16 signed), the same on every channel.
inline std::vector<uint8_t> sinePcm(uint16_t channels, uint32_t rate, uint16_t bits, size_t frames, double frequencyHz,
                                    double amplitude = 0.5) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * frequencyHz * static_cast<double>(i) / rate);
        for (uint16_t c = 0; c < channels; ++c) {
            if (bits == 8) {
                out.push_back(static_cast<uint8_t>(std::lround(128 + 127 * v)));
            } else {
                putU16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767 * v))));
            }
        }
    }
    return out;
}

// The frequency of the signed 8-bit signal on channel `channel` of `channels`,
// from its rising zero crossings between frames `from` and `to`.
inline double measuredFrequency(const DecodedSound& sound, uint16_t channel, size_t from, size_t to) {
    const uint16_t channels = sound.format().channels;
    const auto* samples = reinterpret_cast<const int8_t*>(sound.dataStart());
    size_t first = 0;
    size_t last = 0;
    size_t crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (samples[(i - 1) * channels + channel] < 0 && samples[i * channels + channel] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return static_cast<double>(crossings - 1) * sound.format().samplesPerSec / static_cast<double>(last - first);
}

// A file name in the temporary folder that no other test process uses.
inline std::filesystem::path tempPath(const char* stem, const char* extension) {
    return std::filesystem::temp_directory_path() /
           (std::string(stem) + "-" + std::to_string(::getpid()) + "." + extension);
}

inline size_t frameCount(const DecodedSound& sound) { return sound.sizeBytes() / sound.format().blockAlign; }

} // namespace kestrel::sound::testing
