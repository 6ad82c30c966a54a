#pragma once
// A sound ready for the mixer: samples in the audio device's output format
// (8-bit samples stored signed, -128 to 127), shared by the member that loaded
// it and every mixer channel playing it. The reference count is changed on the
// main thread and on the mixing thread, so it is atomic; whichever thread
// drops the last reference frees the sound.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/WaveOutput.h"
#include "sound/SampleBuffer.h"

namespace kestrel::sound {

class DecodedSound {
  public:
    // A sound of `sizeBytes` uninitialised sample bytes in `format`, with one
    // reference (the caller's). Null when the memory is not available.
    static DecodedSound* create(const platform::WaveFormat& format, size_t sizeBytes);

    DecodedSound(const DecodedSound&) = delete;
    DecodedSound& operator=(const DecodedSound&) = delete;

    void retain() { referenceCount_.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the samples and the object.
    void release();
    int32_t referenceCount() const { return referenceCount_.load(std::memory_order_relaxed); }

    const platform::WaveFormat& format() const { return format_; }
    uint8_t* data() { return samples_.data(); }
    const uint8_t* dataStart() const { return samples_.data(); }
    const uint8_t* dataEnd() const { return samples_.data() + samples_.size(); }
    size_t sizeBytes() const { return samples_.size(); }

  private:
    explicit DecodedSound(const platform::WaveFormat& format) : format_(format) {}
    ~DecodedSound() = default;

    SampleBuffer samples_;
    platform::WaveFormat format_;
    std::atomic<int32_t> referenceCount_{1};
};

} // namespace kestrel::sound
