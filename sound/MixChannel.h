#pragma once
// One of the mixer's eight channels: the sound it plays, where it is in the
// samples, and the reader that adds the sound to the mix. Channels are only
// touched under the audio device's lock.
#include <cstdint>

#include "sound/DecodedSound.h"

namespace kestrel::sound {

struct MixChannel;

// Adds `frames` output frames of the channel's sound to `mix` (left and right
// interleaved, two ints per frame) and advances the channel. A sound that ends
// and does not loop is released and the channel freed; the frames after its
// end are left untouched.
using RenderFn = void (*)(MixChannel& channel, int32_t* mix, uint32_t frames);

struct MixChannel {
    RenderFn render = nullptr;
    const uint8_t* position = nullptr; // next sample frame of the sound's data
    uint32_t fraction = 0;             // fractional part of the position, 1/65536 of a byte
    uint32_t step = 0;                 // advance per output frame in bytes, 16.16 fixed point
    DecodedSound* sound = nullptr;     // holds one reference; null when the channel is free
    bool loop = false;

    bool isPlaying() const { return sound != nullptr; }

    // Starts `sound` (taking a reference) from its beginning, replacing and
    // releasing any sound playing.
    void start(DecodedSound* newSound, bool looping, uint32_t outputRate);
    // Releases the sound and frees the channel.
    void stop();
    // Recomputes the step for a device running at `outputRate` samples per second.
    void updateStep(uint32_t outputRate);
};

// The readers for 8-bit signed samples, one byte per frame (the same value to
// left and right) or two bytes per frame (left, right).
void renderMono8(MixChannel& channel, int32_t* mix, uint32_t frames);
void renderStereo8(MixChannel& channel, int32_t* mix, uint32_t frames);

} // namespace kestrel::sound
