// The peer of our Ogg Vorbis decoding: libvorbis's floating-point decoder
// (vorbisfile) decoding the game's own Ogg sounds whole to 16-bit PCM in
// memory, the way sound/OggDecoder drives Tremor (seekable in-memory stream,
// ov_pcm_total, one buffer, ov_read until it is full). libvorbis and Tremor
// export the same function names, so this program links vorbisfile and the
// media bytes only; sound_bench measures our side under the same case names.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/GameOggSounds.h"

namespace {

struct MemoryStream {
    const uint8_t* start;
    size_t length;
    size_t position;
};

size_t readStream(void* destination, size_t size, size_t count, void* source) {
    auto* stream = static_cast<MemoryStream*>(source);
    if (stream->position >= stream->length) return 0;
    const size_t n = std::min(size * count, stream->length - stream->position);
    std::memcpy(destination, stream->start + stream->position, n);
    stream->position += n;
    return n;
}

int seekStream(void* source, ogg_int64_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(source);
    const auto base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? static_cast<ogg_int64_t>(stream->position)
                                           : static_cast<ogg_int64_t>(stream->length);
    if (base + offset < 0) return -1;
    stream->position = static_cast<size_t>(base + offset);
    return 0;
}

int closeStream(void*) { return 0; }

long tellStream(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->position); }

struct Decoded {
    std::unique_ptr<int16_t[]> pcm; // interleaved signed 16-bit, little-endian
    double seconds = -1;            // -1: the stream did not open
};

// Decodes `bytes` whole into a new buffer, as our decoder does for every load.
Decoded decodeWithLibvorbis(const std::vector<uint8_t>& bytes) {
    Decoded decoded;
    MemoryStream stream{bytes.data(), bytes.size(), 0};
    OggVorbis_File file{};
    const ov_callbacks callbacks{readStream, seekStream, closeStream, tellStream};
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) return decoded;
    const vorbis_info* info = ov_info(&file, -1);
    const ogg_int64_t frames = ov_pcm_total(&file, -1);
    if (info == nullptr || frames < 0) {
        ov_clear(&file);
        return decoded;
    }
    const size_t sizeBytes = static_cast<size_t>(frames) * static_cast<size_t>(info->channels) * 2;
    decoded.pcm = std::make_unique_for_overwrite<int16_t[]>(sizeBytes / 2);
    auto* out = reinterpret_cast<char*>(decoded.pcm.get());
    size_t position = 0;
    while (position < sizeBytes) {
        int section = 0;
        const int length = static_cast<int>(std::min<size_t>(sizeBytes - position, INT_MAX));
        const long result = ov_read(&file, out + position, length, 0, 2, 1, &section);
        if (result <= 0) break;
        position += static_cast<size_t>(result);
    }
    if (position < sizeBytes) std::memset(out + position, 0, sizeBytes - position);
    decoded.seconds = static_cast<double>(frames) / static_cast<double>(info->rate);
    ov_clear(&file);
    return decoded;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    static const std::vector<kestrel::bench::GameOggSound> sounds = kestrel::bench::gameOggSounds();
    if (sounds.empty()) std::fprintf(stderr, "the game's container holds no Ogg sound\n");
    for (const kestrel::bench::GameOggSound& sound : sounds) {
        const std::string name = "DecodeGameOgg/" + sound.caseName + "/libvorbis";
        benchmark::RegisterBenchmark(name.c_str(), [&sound](benchmark::State& state) {
            double seconds = 0;
            for (auto _ : state) {
                const Decoded decoded = decodeWithLibvorbis(sound.bytes);
                if (decoded.seconds < 0) {
                    state.SkipWithError("the stream does not open");
                    return;
                }
                seconds = decoded.seconds;
                benchmark::DoNotOptimize(decoded.pcm.get());
            }
            state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
        })->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
