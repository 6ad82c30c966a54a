#include "sound/MixChannel.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace kestrel::sound {

void MixChannel::start(DecodedSound* newSound, bool looping, uint32_t outputRate) {
    newSound->retain();
    stop();
    sound = newSound;
    loop = looping;
    position = newSound->dataStart();
    fraction = 0;
    render = newSound->format().channels > 1 ? renderStereo8 : renderMono8;
    updateStep(outputRate);
}

void MixChannel::stop() {
    if (sound == nullptr) return;
    sound->release();
    sound = nullptr;
    render = nullptr;
    position = nullptr;
}

void MixChannel::updateStep(uint32_t outputRate) {
    if (sound == nullptr || outputRate == 0) return;
    const platform::WaveFormat& format = sound->format();
    // The rate is taken modulo 65536 so that the shift stays within 32 bits.
    const uint32_t perChannel = ((format.samplesPerSec & 0xFFFFu) << 16) / outputRate;
    step = static_cast<uint32_t>(format.channels) * perChannel;
}

namespace {

// How many output frames can be read before fewer than `frameBytes` bytes are
// left, starting `bytesLeft` bytes before the end at `fraction` and advancing
// by `step` (16.16) per frame: the count of j >= 0 with
// (fraction + j * step) >> 16 <= bytesLeft - frameBytes.
uint64_t framesBeforeEnd(size_t bytesLeft, uint32_t frameBytes, uint32_t fraction, uint32_t step) {
    if (step == 0) return std::numeric_limits<uint64_t>::max();
    const uint64_t limit = (static_cast<uint64_t>(bytesLeft - frameBytes) + 1) << 16;
    return (limit - fraction + step - 1) / step;
}

template <uint32_t FrameBytes> void renderChannel(MixChannel& channel, int32_t* mix, uint32_t frames) {
    DecodedSound* sound = channel.sound;
    const uint8_t* const data = sound->dataStart();
    const size_t size = sound->sizeBytes();
    const uint32_t step = channel.step;
    // An offset rather than a pointer: a step of several frames may carry it
    // past the end.
    size_t pos = static_cast<size_t>(channel.position - data);
    uint32_t fraction = channel.fraction;

    while (frames > 0) {
        const size_t bytesLeft = pos < size ? size - pos : 0;
        uint32_t count = 0;
        if (bytesLeft >= FrameBytes) {
            count = static_cast<uint32_t>(
                std::min<uint64_t>(frames, framesBeforeEnd(bytesLeft, FrameBytes, fraction, step)));
        }
        const uint8_t* p = data + pos;
        if (step == FrameBytes << 16) {
            // Exactly one frame per output frame: the sound is at the device's
            // rate, which is how every loaded sound plays.
            for (uint32_t j = 0; j < count; ++j, p += FrameBytes, mix += 2) {
                const int32_t left = static_cast<int8_t>(p[0]);
                mix[0] += left;
                mix[1] += FrameBytes == 2 ? static_cast<int8_t>(p[1]) : left;
            }
            pos += static_cast<size_t>(count) * FrameBytes;
        } else {
            for (uint32_t j = 0; j < count; ++j, mix += 2) {
                const int32_t left = static_cast<int8_t>(data[pos]);
                mix[0] += left;
                mix[1] += FrameBytes == 2 ? static_cast<int8_t>(data[pos + 1]) : left;
                const uint64_t advanced = static_cast<uint64_t>(fraction) + step;
                pos += static_cast<size_t>(advanced >> 16);
                fraction = static_cast<uint32_t>(advanced & 0xFFFFu);
            }
        }
        frames -= count;

        // A trailing part of a frame counts as the end: it cannot be played,
        // and waiting for it would hold the channel forever.
        if (pos < size && size - pos >= FrameBytes) break;
        if (channel.loop && size >= FrameBytes) {
            pos = 0;
            continue;
        }
        channel.stop(); // also an empty looping sound: it would loop forever
        return;
    }
    channel.position = data + pos;
    channel.fraction = fraction;
}

} // namespace

void renderMono8(MixChannel& channel, int32_t* mix, uint32_t frames) { renderChannel<1>(channel, mix, frames); }

void renderStereo8(MixChannel& channel, int32_t* mix, uint32_t frames) { renderChannel<2>(channel, mix, frames); }

} // namespace kestrel::sound
