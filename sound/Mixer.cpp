/*
 * Adds the playing channels into one buffer of 32-bit left and right sums, then clips these into
 * unsigned output bytes. Channel numbers run from 1 and are checked before they index the array.
 */
#include "sound/Mixer.h"

#include <algorithm>
#include <cassert>

namespace kestrel::sound {

namespace {

bool validChannel(int32_t channel) { return channel >= 1 && channel <= Mixer::kChannelCount; }

// Silence is 128 in the unsigned output: a sum of 0 gives 128, 200 gives 328 and is cut to 255,
// and -200 gives 0.
uint8_t clipSample(int32_t sum) { return static_cast<uint8_t>(std::clamp(sum + 128, 0, 255)); }

} // namespace

Mixer::~Mixer() {
    for (MixChannel& channel : channels_)
        channel.stop();
}

void Mixer::playSound(DecodedSound* sound, int32_t channel, bool loop) {
    if (!validChannel(channel) || sound == nullptr) return;
    channels_[static_cast<uint32_t>(channel - 1)].start(sound, loop, outputRate_);
}

void Mixer::stopChannel(int32_t channel) {
    if (!validChannel(channel)) return;
    channels_[static_cast<uint32_t>(channel - 1)].stop();
}

bool Mixer::isPlaying(int32_t channel) const {
    return validChannel(channel) && channels_[static_cast<uint32_t>(channel - 1)].isPlaying();
}

void Mixer::setOutputRate(uint32_t rate) {
    if (rate == outputRate_) return;
    outputRate_ = rate;
    for (MixChannel& channel : channels_)
        channel.updateStep(rate);
}

bool Mixer::mix(uint8_t* out, uint32_t frames, uint16_t outputChannels) {
    assert(frames <= kBufferFrames);
    int32_t* const sums = mixBuffer_.data();
    // The readers add to what is there, so the sums of the previous buffer must be cleared first.
    std::fill_n(sums, 2 * frames, 0);
    bool mixed = false;
    for (MixChannel& channel : channels_) {
        if (!channel.isPlaying()) continue;
        // Set before rendering, because a sound that ends within this buffer frees its channel,
        // yet its last frames must still go out.
        mixed = true;
        channel.render(channel, sums, frames);
    }
    if (!mixed) return false;

    if (outputChannels == 2) {
        for (uint32_t i = 0; i < 2 * frames; ++i)
            out[i] = clipSample(sums[i]);
    } else {
        // A mono device gets one value per frame, so that it plays at its rate.
        for (uint32_t j = 0; j < frames; ++j)
            out[j] = clipSample((sums[2 * j] + sums[2 * j + 1]) >> 1);
    }
    return true;
}

} // namespace kestrel::sound
