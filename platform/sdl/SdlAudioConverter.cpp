#include "platform/sdl/SdlAudioConverter.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

namespace kestrel::platform {

namespace {

// Largest piece handed to the stream at once, so that its work buffers stay small.
constexpr size_t kPieceBytes = 64 * 1024;

// SDL's resampler keeps up to this many input frames (times the rate ratio
// when reducing the rate) back as history and drops them on a flush. Silence
// put after the samples pushes the real ones through; the output is then cut
// to the expected length.
constexpr uint32_t kResamplerPaddingFrames = 512;

struct StreamDeleter {
    void operator()(SDL_AudioStream* stream) const { SDL_FreeAudioStream(stream); }
};

struct WavDeleter {
    void operator()(Uint8* samples) const { SDL_FreeWAV(samples); }
};

void putU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

void putId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

bool putAll(SDL_AudioStream* stream, const uint8_t* data, size_t sizeBytes, size_t frameBytes) {
    const size_t piece = kPieceBytes / frameBytes * frameBytes;
    for (size_t done = 0; done < sizeBytes;) {
        const size_t n = std::min(piece, sizeBytes - done);
        if (SDL_AudioStreamPut(stream, data + done, static_cast<int>(n)) != 0) return false;
        done += n;
    }
    return true;
}

// The stream resamples and mixes channels in floating point; the steps to 16
// and then 8 bits are ours, so that they round the same way on every
// processor (the library's own step truncates in plain code and rounds in its
// vector code). Rounding to nearest keeps 16-bit silence at 128 and brings
// 8-bit samples back unchanged (the library's own 8-bit output is offset by one).
uint8_t to8Bit(float sample) {
    const float wide = std::nearbyint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
    return static_cast<uint8_t>(std::min((static_cast<int32_t>(wide) + 32768 + 128) >> 8, 255));
}

// Converts `frames` frames of SDL format `format` to the target through an
// audio stream and appends them to `out`.
bool resample(SDL_AudioFormat format, uint16_t channels, uint32_t rate, const uint8_t* data, size_t frames,
              uint8_t silence, const WaveFormat& target, std::vector<uint8_t>& out) {
    std::unique_ptr<SDL_AudioStream, StreamDeleter> stream(
        SDL_NewAudioStream(format, static_cast<Uint8>(channels), static_cast<int>(rate), AUDIO_F32SYS,
                           static_cast<Uint8>(target.channels), static_cast<int>(target.samplesPerSec)));
    if (!stream) return false;
    const size_t frameBytes = SDL_AUDIO_BITSIZE(format) / 8u * channels;
    if (!putAll(stream.get(), data, frames * frameBytes, frameBytes)) return false;

    const uint32_t ratio = (rate + target.samplesPerSec - 1) / target.samplesPerSec;
    const size_t paddingFrames = 2 * kResamplerPaddingFrames * std::max<uint32_t>(1, ratio) + 64;
    const std::vector<uint8_t> padding(paddingFrames * frameBytes, silence);
    if (!putAll(stream.get(), padding.data(), padding.size(), frameBytes)) return false;
    if (SDL_AudioStreamFlush(stream.get()) != 0) return false;

    const uint64_t expectedFrames = (static_cast<uint64_t>(frames) * target.samplesPerSec + rate / 2) / rate;
    const size_t wantSamples = static_cast<size_t>(expectedFrames) * target.channels;
    std::vector<float> wide(std::min<size_t>(wantSamples, kPieceBytes / sizeof(float)));
    out.reserve(out.size() + wantSamples);
    for (size_t got = 0; got < wantSamples;) {
        const size_t n = std::min(wantSamples - got, wide.size());
        const int bytes = SDL_AudioStreamGet(stream.get(), wide.data(), static_cast<int>(n * sizeof(float)));
        if (bytes <= 0) break;
        const size_t samples = static_cast<size_t>(bytes) / sizeof(float);
        for (size_t i = 0; i < samples; ++i)
            out.push_back(to8Bit(wide[i]));
        got += samples;
    }
    return true;
}

bool rateInRange(uint32_t rate) { return rate >= SdlAudioConverter::kMinRate && rate <= SdlAudioConverter::kMaxRate; }

} // namespace

bool SdlAudioConverter::open(const WaveFormat& source, std::span<const uint8_t> formatChunk, const WaveFormat& target) {
    opened_ = false;
    if (target.formatTag != kWaveFormatPcm || target.bitsPerSample != 8 || target.channels < 1 || target.channels > 2 ||
        !rateInRange(target.samplesPerSec))
        return false;
    if (source.channels < 1 || source.channels > kMaxChannels || !rateInRange(source.samplesPerSec)) return false;

    const uint16_t bits = source.bitsPerSample;
    switch (source.formatTag) {
    case kWaveFormatPcm:
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
        break;
    case kWaveFormatIeeeFloat:
        if (bits != 32) return false;
        break;
    case kWaveFormatImaAdpcm:
    case kWaveFormatAdpcm:
        if (bits != 4 || source.blockAlign == 0) return false;
        break;
    case kWaveFormatAlaw:
    case kWaveFormatMulaw:
        if (bits != 8) return false;
        break;
    default:
        return false;
    }
    source_ = source;
    target_ = target;
    formatChunk_.assign(formatChunk.begin(), formatChunk.end());
    opened_ = true;
    return true;
}

bool SdlAudioConverter::convert(std::span<const uint8_t> samples, std::vector<uint8_t>& out) const {
    if (!opened_) return false;
    switch (source_.formatTag) {
    case kWaveFormatPcm:
    case kWaveFormatIeeeFloat:
        return convertPcm(samples, out);
    default:
        return convertCompressed(samples, out);
    }
}

bool SdlAudioConverter::convertPcm(std::span<const uint8_t> samples, std::vector<uint8_t>& out) const {
    const uint32_t sampleBytes = source_.bitsPerSample / 8u;
    const size_t frames = samples.size() / (sampleBytes * source_.channels);
    if (source_.formatTag == kWaveFormatIeeeFloat)
        return resample(AUDIO_F32LSB, source_.channels, source_.samplesPerSec, samples.data(), frames, 0, target_, out);
    switch (sampleBytes) {
    case 1:
        return resample(AUDIO_U8, source_.channels, source_.samplesPerSec, samples.data(), frames, 0x80, target_, out);
    case 2:
        return resample(AUDIO_S16LSB, source_.channels, source_.samplesPerSec, samples.data(), frames, 0, target_, out);
    case 4:
        return resample(AUDIO_S32LSB, source_.channels, source_.samplesPerSec, samples.data(), frames, 0, target_, out);
    default: {
        // The stream has no 24-bit format: widen each sample to 32 bits.
        const size_t count = frames * source_.channels;
        std::vector<uint8_t> wide(count * 4);
        for (size_t i = 0; i < count; ++i) {
            wide[4 * i] = 0;
            std::copy_n(samples.data() + 3 * i, 3, wide.data() + 4 * i + 1);
        }
        return resample(AUDIO_S32LSB, source_.channels, source_.samplesPerSec, wide.data(), frames, 0, target_, out);
    }
    }
}

bool SdlAudioConverter::convertCompressed(std::span<const uint8_t> samples, std::vector<uint8_t>& out) const {
    // SDL decodes these formats only as a whole WAV file: wrap the format
    // chunk and the samples in one.
    std::vector<uint8_t> formatChunk = formatChunk_;
    if (formatChunk.empty()) {
        putU16(formatChunk, source_.formatTag);
        putU16(formatChunk, source_.channels);
        putU32(formatChunk, source_.samplesPerSec);
        putU32(formatChunk, source_.avgBytesPerSec);
        putU16(formatChunk, source_.blockAlign);
        putU16(formatChunk, source_.bitsPerSample);
        putU16(formatChunk, 0);
    }
    const size_t paddedFormat = formatChunk.size() + (formatChunk.size() & 1);
    const size_t fileBytes = 12 + 8 + paddedFormat + 8 + samples.size();
    if (fileBytes > INT_MAX) return false;

    std::vector<uint8_t> file;
    file.reserve(fileBytes);
    putId(file, "RIFF");
    putU32(file, static_cast<uint32_t>(fileBytes - 8));
    putId(file, "WAVE");
    putId(file, "fmt ");
    putU32(file, static_cast<uint32_t>(formatChunk.size()));
    file.insert(file.end(), formatChunk.begin(), formatChunk.end());
    if (formatChunk.size() & 1) file.push_back(0);
    putId(file, "data");
    putU32(file, static_cast<uint32_t>(samples.size()));
    file.insert(file.end(), samples.begin(), samples.end());

    SDL_AudioSpec spec{};
    Uint8* decoded = nullptr;
    Uint32 decodedBytes = 0;
    SDL_RWops* reader = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (reader == nullptr) return false;
    if (SDL_LoadWAV_RW(reader, 1, &spec, &decoded, &decodedBytes) == nullptr) return false;
    std::unique_ptr<Uint8, WavDeleter> owned(decoded);

    const size_t frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8u * spec.channels;
    if (frameBytes == 0 || spec.freq <= 0) return false;
    return resample(spec.format, spec.channels, static_cast<uint32_t>(spec.freq), decoded, decodedBytes / frameBytes,
                    spec.silence, target_, out);
}

} // namespace kestrel::platform
