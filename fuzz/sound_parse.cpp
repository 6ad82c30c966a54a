// Sound bytes from the container or from files beside the program: any input
// parses to no sound or to a playable one, which is then mixed to its end (or
// for a few buffers) so that the readers touch every sample.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sound/Mixer.h"
#include "sound/SoundDecoder.h"

using kestrel::platform::WaveFormat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both kinds of device: stereo at 22050 Hz, mono at 11025 Hz.
    const WaveFormat out = size % 2 == 0 ? WaveFormat::pcm8(2, 22050) : WaveFormat::pcm8(1, 11025);
    kestrel::sound::SoundHandle sound = kestrel::sound::parseSound(std::span<const uint8_t>(data, size), out);
    if (!sound) return 0;
    if (!sound->format().sameSamples(out) || sound->referenceCount() != 1) std::abort();

    kestrel::sound::Mixer mixer;
    mixer.setOutputRate(out.samplesPerSec);
    mixer.playSound(sound.get(), 1, false);
    mixer.playSound(sound.get(), 8, true);
    std::array<uint8_t, 2 * kestrel::sound::Mixer::kBufferFrames> buffer{};
    for (int i = 0; i < 4 && mixer.isPlaying(1); ++i) {
        mixer.mix(buffer.data(), kestrel::sound::Mixer::kBufferFrames, out.channels);
    }
    return 0;
}
