/*
 * Takes a sound from a file or from memory to a decoded sound in the output format. Loading maps
 * the file and hands its bytes to the parse, which picks the WAVE or the Ogg Vorbis path by the
 * header. The WAVE path finds the chunks, reads the format and converts the samples, which are
 * then copied into a new decoded sound. The overloads without a format take it from
 * theAudioDevice. The purge hook is a single pointer for the whole program.
 */
#include "sound/SoundDecoder.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/MappedFile.h"
#include "platform/Paths.h"
#include "platform/sdl/SdlAudioConverter.h"
#include "sound/AudioDevice.h"
#include "sound/OggDecoder.h"
#include "sound/WavParser.h"

namespace kestrel::sound {

namespace {

// The midpoint of unsigned 8-bit samples; makeDecodedSound turns it into 0.
constexpr uint8_t kSilence8 = 0x80;

PurgeMembersFn purgeMembersFn = nullptr;

} // namespace

void setPurgeMembers(PurgeMembersFn purge) { purgeMembersFn = purge; }

void purgeMembers(uint64_t bytes) {
    if (purgeMembersFn != nullptr) purgeMembersFn(bytes);
}

DecodedSound* makeDecodedSound(const platform::WaveFormat& format, std::span<const uint8_t> samples) {
    platform::WaveFormat stored = format;
    if (stored.formatTag == platform::kWaveFormatPcm) stored.extraSize = 0;
    DecodedSound* sound = DecodedSound::create(stored, samples.size());
    if (sound == nullptr) return nullptr;
    uint8_t* data = sound->data();
    // The XOR subtracts 128: 0x80 becomes 0, 0xFF becomes 127 and 0x00 becomes -128.
    if (stored.bitsPerSample == 8) {
        // Unsigned 8-bit samples become signed ones, so that mixing is a plain sum.
        for (size_t i = 0; i < samples.size(); ++i)
            data[i] = static_cast<uint8_t>(samples[i] ^ 0x80u);
    } else if (!samples.empty()) {
        // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
        std::memcpy(data, samples.data(), samples.size());
    }
    return sound;
}

SoundHandle convertToOutput(const platform::WaveFormat& source, std::span<const uint8_t> formatChunk,
                            std::span<const uint8_t> samples, const platform::WaveFormat& out) {
    if (source.sameSamples(out)) return SoundHandle(makeDecodedSound(out, samples));

    // A PCM header's average-bytes field is often wrong and says nothing the
    // other fields do not: recompute it.
    platform::WaveFormat corrected = source;
    if (corrected.formatTag == platform::kWaveFormatPcm) {
        // Multiplied in 64 bits so that odd header values cannot overflow; 16 bits, 2 channels and
        // 44100 Hz give 176400.
        const uint64_t average =
            static_cast<uint64_t>(corrected.bitsPerSample) * corrected.channels * corrected.samplesPerSec / 8;
        corrected.avgBytesPerSec = static_cast<uint32_t>(average);
    }
    platform::SdlAudioConverter converter;
    if (!converter.open(corrected, formatChunk, out)) return {};

    // The output is at least this long, whatever the converter makes of the
    // data (single precision, truncated). The converter's formats have no
    // zero bits, rate or channels.
    const float estimate = (static_cast<float>(out.bitsPerSample) / static_cast<float>(corrected.bitsPerSample)) *
                           (static_cast<float>(out.samplesPerSec) / static_cast<float>(corrected.samplesPerSec)) *
                           (static_cast<float>(out.channels) / static_cast<float>(corrected.channels)) *
                           static_cast<float>(samples.size());
    // The negated comparison refuses a NaN as well; a float of 2^32 or more does not fit the cast
    // to uint32_t below.
    if (!(estimate < 4294967296.0f)) return {};
    const size_t estimateBytes = static_cast<uint32_t>(estimate);

    std::vector<uint8_t> converted;
    if (!converter.convert(samples, converted)) return {};
    const size_t frameBytes = out.channels;
    size_t lengthBytes = std::max(converted.size(), estimateBytes);
    // Rounds up to whole frames of one byte per channel: 7 bytes in stereo become 8.
    lengthBytes = (lengthBytes + frameBytes - 1) / frameBytes * frameBytes;
    converted.resize(lengthBytes, kSilence8);
    return SoundHandle(makeDecodedSound(out, converted));
}

SoundHandle parseSound(std::span<const uint8_t> bytes, const platform::WaveFormat& out) {
    // Refuses input shorter than a RIFF header before either path, Ogg Vorbis included.
    if (bytes.size() < 12) return {};
    if (!isRiffWave(bytes)) return decodeOggVorbis(bytes, out);

    const WavChunks chunks = findWavChunks(bytes);
    if (!chunks.format || !chunks.samples) return {};
    const std::optional<platform::WaveFormat> format = readWaveFormat(*chunks.format);
    if (!format) return {};
    return convertToOutput(*format, *chunks.format, *chunks.samples, out);
}

SoundHandle parseSound(std::span<const uint8_t> bytes) {
    if (theAudioDevice == nullptr) return {};
    return parseSound(bytes, theAudioDevice->outputFormat());
}

SoundHandle loadSoundFile(std::string_view name, const platform::WaveFormat& out) {
    const std::filesystem::path given{std::string(name)};
    const platform::MappedFile file(given.is_absolute() ? given : platform::programFolder() / given);
    if (!file.isOpen()) return {};
    // The mapping ends with this function, so the result must own its samples.
    return parseSound(file.bytes(), out);
}

SoundHandle loadSoundFile(std::string_view name) {
    if (theAudioDevice == nullptr) return {};
    return loadSoundFile(name, theAudioDevice->outputFormat());
}

} // namespace kestrel::sound
