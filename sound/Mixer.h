#pragma once
// The eight channels and the sum of one output buffer. Mixing is integer
// only: the signed 8-bit samples of the playing channels are added into
// 32-bit sums and clipped once into unsigned 8-bit output. Not thread-safe:
// the audio device calls it under its lock.
#include <array>
#include <cstdint>

#include "sound/MixChannel.h"

namespace kestrel::sound {

class Mixer {
  public:
    static constexpr int32_t kChannelCount = 8;
    static constexpr uint32_t kBufferFrames = 1536;
    static constexpr uint32_t kInitialOutputRate = 44100;

    Mixer() = default;
    // Releases the sound of every channel.
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Starts `sound` on `channel` (1 to 8), replacing what plays there; the
    // mixer takes its own reference. Other channel numbers and a null sound
    // are ignored.
    void playSound(DecodedSound* sound, int32_t channel, bool loop);
    // Releases the sound of `channel` (1 to 8) and frees it; others are ignored.
    void stopChannel(int32_t channel);
    // True when `channel` (1 to 8) has a sound.
    bool isPlaying(int32_t channel) const;
    // The channel `channel` (1 to 8), for inspection.
    const MixChannel& channel(int32_t channel) const { return channels_[static_cast<uint32_t>(channel - 1)]; }

    uint32_t outputRate() const { return outputRate_; }
    // Sets the device rate; when it changes, the step of every playing channel
    // is recomputed.
    void setOutputRate(uint32_t rate);

    // Mixes `frames` frames (at most kBufferFrames) of every playing channel
    // into `out`: two bytes per frame (left, right) when `outputChannels` is 2,
    // one byte per frame (the mean of left and right) when it is 1. Returns
    // false, leaving `out` untouched, when no channel plays.
    bool mix(uint8_t* out, uint32_t frames, uint16_t outputChannels);

  private:
    std::array<MixChannel, kChannelCount> channels_{};
    std::array<int32_t, 2 * kBufferFrames> mixBuffer_{};
    uint32_t outputRate_ = kInitialOutputRate;
};

} // namespace kestrel::sound
