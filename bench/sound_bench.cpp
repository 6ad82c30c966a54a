// Mixing one output buffer of the eight channels, against a plain sum of the
// same samples; converting a WAV and decoding an Ogg Vorbis stream to the
// device format, with the speed as a multiple of real time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "sound/Mixer.h"
#include "sound/SoundDecoder.h"
#include "tests/sound/OggSineEncoder.h"
#include "tests/sound/SoundTestSupport.h"

namespace {

using kestrel::platform::WaveFormat;
using kestrel::sound::Mixer;
using kestrel::sound::SoundHandle;
namespace testing = kestrel::sound::testing;

const WaveFormat kOut = WaveFormat::pcm8(2, 22050);

// Eight different stereo sounds of one second at the device format.
std::vector<SoundHandle> eightSounds() {
    std::vector<SoundHandle> sounds;
    for (int c = 0; c < 8; ++c) {
        std::vector<int> samples(2 * 22050);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int>((i * (7 + c)) % 97) - 48;
        sounds.push_back(testing::signedSound(samples, 2, 22050));
    }
    return sounds;
}

void BM_MixEightChannels(benchmark::State& state) {
    const std::vector<SoundHandle> sounds = eightSounds();
    Mixer mixer;
    mixer.setOutputRate(22050);
    for (int c = 0; c < 8; ++c)
        mixer.playSound(sounds[static_cast<size_t>(c)].get(), c + 1, true);
    std::array<uint8_t, 2 * Mixer::kBufferFrames> out{};
    for (auto _ : state) {
        mixer.mix(out.data(), Mixer::kBufferFrames, 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Mixer::kBufferFrames);
}
BENCHMARK(BM_MixEightChannels);

// The limit: the same samples summed and clipped with nothing else to do.
void BM_PlainSumEightChannels(benchmark::State& state) {
    const std::vector<SoundHandle> sounds = eightSounds();
    constexpr size_t kValues = 2 * Mixer::kBufferFrames;
    std::array<int32_t, kValues> sums{};
    std::array<uint8_t, kValues> out{};
    size_t position = 0;
    for (auto _ : state) {
        std::fill(sums.begin(), sums.end(), 0);
        for (const SoundHandle& sound : sounds) {
            const auto* samples = reinterpret_cast<const int8_t*>(sound->dataStart()) + position;
            for (size_t i = 0; i < kValues; ++i)
                sums[i] += samples[i];
        }
        for (size_t i = 0; i < kValues; ++i)
            out[i] = static_cast<uint8_t>(std::clamp(sums[i] + 128, 0, 255));
        position = (position + kValues) % (sounds[0]->sizeBytes() - kValues);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Mixer::kBufferFrames);
}
BENCHMARK(BM_PlainSumEightChannels);

void BM_ConvertWav16BitStereo44100(benchmark::State& state) {
    constexpr double kSeconds = 2;
    const auto frames = static_cast<size_t>(kSeconds * 44100);
    const std::vector<uint8_t> wav = testing::RiffBuilder()
                                         .format(testing::pcmFormat(2, 44100, 16))
                                         .samples(testing::sinePcm(2, 44100, 16, frames, 441))
                                         .bytes();
    for (auto _ : state) {
        SoundHandle sound = kestrel::sound::parseSound(wav, kOut);
        if (!sound) state.SkipWithError("the WAV did not convert");
        benchmark::DoNotOptimize(sound.get());
    }
    state.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertWav16BitStereo44100)->Unit(benchmark::kMillisecond);

void BM_DecodeOggVorbisMono(benchmark::State& state) {
    constexpr double kSeconds = 2;
    const auto& encoder = testing::OggSineEncoder::instance();
    if (!encoder.available()) {
        state.SkipWithError("libvorbisenc cannot be loaded");
        return;
    }
    const std::vector<uint8_t> stream = encoder.encode(1, 22050, kSeconds, 441);
    for (auto _ : state) {
        SoundHandle sound = kestrel::sound::parseSound(stream, kOut);
        if (!sound) state.SkipWithError("the stream did not decode");
        benchmark::DoNotOptimize(sound.get());
    }
    state.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeOggVorbisMono)->Unit(benchmark::kMillisecond);

} // namespace
