// Mixing one output buffer of the eight channels, against a plain sum of the
// same samples; converting a WAV and decoding an Ogg Vorbis stream to the
// device format, with the speed as a multiple of real time; decoding each of
// the game's own Ogg sounds, whose peer (libvorbis) is vorbis_peer_bench.
// Paired benchmarks are named "<case>/ours" and "<case>/<peer>".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bench/GameOggSounds.h"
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
BENCHMARK(BM_MixEightChannels)->Name("MixEightChannels/ours");

// The limit: the same samples summed and clipped in one pass, with nothing
// else to do (no positions, ends or loops to follow).
void BM_PlainSumEightChannels(benchmark::State& state) {
    const std::vector<SoundHandle> sounds = eightSounds();
    constexpr size_t kValues = 2 * Mixer::kBufferFrames;
    std::array<uint8_t, kValues> out{};
    size_t position = 0;
    for (auto _ : state) {
        std::array<const int8_t*, 8> samples{};
        for (size_t c = 0; c < 8; ++c)
            samples[c] = reinterpret_cast<const int8_t*>(sounds[c]->dataStart()) + position;
        for (size_t i = 0; i < kValues; ++i) {
            const int32_t sum = samples[0][i] + samples[1][i] + samples[2][i] + samples[3][i] + samples[4][i] +
                                samples[5][i] + samples[6][i] + samples[7][i];
            out[i] = static_cast<uint8_t>(std::clamp(sum + 128, 0, 255));
        }
        position = (position + kValues) % (sounds[0]->sizeBytes() - kValues);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Mixer::kBufferFrames);
}
BENCHMARK(BM_PlainSumEightChannels)->Name("MixEightChannels/plain sum");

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
    // A sine with noise: a pure sine would cost the decoder next to nothing.
    const std::vector<uint8_t> stream = encoder.encode(1, 22050, kSeconds, 441, 0.25);
    for (auto _ : state) {
        SoundHandle sound = kestrel::sound::parseSound(stream, kOut);
        if (!sound) state.SkipWithError("the stream did not decode");
        benchmark::DoNotOptimize(sound.get());
    }
    state.counters["x_realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeOggVorbisMono)->Unit(benchmark::kMillisecond);

// A load of one of the game's Ogg sounds: Tremor decodes it whole to 16-bit
// PCM and the result is converted to the device format, as a sound member's
// load does.
void decodeGameOgg(benchmark::State& state, const kestrel::bench::GameOggSound& ogg) {
    double seconds = 0;
    for (auto _ : state) {
        SoundHandle sound = kestrel::sound::parseSound(ogg.bytes, kOut);
        if (!sound) {
            state.SkipWithError("the stream did not decode");
            return;
        }
        seconds = static_cast<double>(sound->sizeBytes()) / kOut.avgBytesPerSec;
        benchmark::DoNotOptimize(sound.get());
    }
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel("Tremor, then converted to 8-bit stereo 22050 Hz");
}

// Registered before main runs, one benchmark per sound, so that the plain
// benchmark main finds them.
[[maybe_unused]] const bool kGameOggRegistered = [] {
    static const std::vector<kestrel::bench::GameOggSound> sounds = kestrel::bench::gameOggSounds();
    for (const kestrel::bench::GameOggSound& ogg : sounds)
        benchmark::RegisterBenchmark(("DecodeGameOgg/" + ogg.caseName + "/ours").c_str(), decodeGameOgg, ogg)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
