#pragma once
// The wave output the audio device plays through: a driver that takes queued
// buffers of 8-bit unsigned PCM, plays them in order at the format it was
// opened with, and reports each finished buffer. The desktop shell's driver is
// an SDL audio device (platform/sdl), the headless shell's a recorder that
// consumes buffers as virtual time passes (platform/headless).
#include <atomic>
#include <cstdint>
#include <functional>

namespace kestrel::platform {

// Sample format tags of a wave format.
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatAdpcm = 2;
constexpr uint16_t kWaveFormatIeeeFloat = 3;
constexpr uint16_t kWaveFormatAlaw = 6;
constexpr uint16_t kWaveFormatMulaw = 7;
constexpr uint16_t kWaveFormatImaAdpcm = 0x11;

// Capability bits of a wave output: 8-bit formats at 11025 (1), 22050 (2) and
// 44100 (4) Hz, mono (M) or stereo (S).
constexpr uint32_t kFormat1M08 = 0x1;
constexpr uint32_t kFormat1S08 = 0x2;
constexpr uint32_t kFormat2M08 = 0x10;
constexpr uint32_t kFormat2S08 = 0x20;
constexpr uint32_t kFormat4M08 = 0x100;
constexpr uint32_t kFormat4S08 = 0x200;
constexpr uint32_t kAllFormats8Bit = kFormat1M08 | kFormat1S08 | kFormat2M08 | kFormat2S08 | kFormat4M08 | kFormat4S08;

// A description of sampled sound, field for field the 18-byte header of a RIFF
// "fmt " chunk (the last field only when the chunk carries it).
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;

    // 8-bit PCM with `channels` channels at `rate` samples per second.
    static WaveFormat pcm8(uint16_t channels, uint32_t rate) {
        return {kWaveFormatPcm, channels, rate, rate * channels, channels, 8, 0};
    }
    // True when every field but the extra size is equal (the samples of one
    // can be played as the other).
    bool sameSamples(const WaveFormat& other) const {
        return formatTag == other.formatTag && channels == other.channels && samplesPerSec == other.samplesPerSec &&
               avgBytesPerSec == other.avgBytesPerSec && blockAlign == other.blockAlign &&
               bitsPerSample == other.bitsPerSample;
    }
};

// One buffer handed to the driver. `done` is true while the buffer is the
// caller's: the caller clears it before `write`, the driver sets it once the
// buffer has been played or returned by `reset`.
struct WaveBuffer {
    uint8_t* data = nullptr;
    uint32_t lengthBytes = 0;
    std::atomic<bool> done{false};
};

class WaveOutput {
  public:
    // Called on a driver thread each time a buffer has been played (and after
    // `reset` returned queued buffers).
    using BufferDone = std::function<void()>;

    virtual ~WaveOutput() = default;

    // The capability bits (kFormat*) of the 8-bit formats the driver plays.
    virtual uint32_t formats() const = 0;
    // Number of output devices; `open` takes 0 to deviceCount() - 1.
    virtual uint32_t deviceCount() const = 0;
    // Opens device `device` for 8-bit unsigned PCM in `format`. False when the
    // device cannot play it; nothing is open then.
    virtual bool open(uint32_t device, const WaveFormat& format, BufferDone onBufferDone) = 0;
    // Queues `buffer` behind the buffers already queued. The buffer (header and
    // data) must stay alive until it is done or the output is closed.
    virtual void write(WaveBuffer& buffer) = 0;
    // Stops playing and marks every queued buffer done.
    virtual void reset() = 0;
    // Closes the device; queued buffers are dropped. No callback runs after it returns.
    virtual void close() = 0;
};

} // namespace kestrel::platform
