/*
 * Loads one file with the player's readers and prints a line on what it holds. runProbe checks the
 * argument and opens the file, kindOf picks a kind from the first bytes, and probePicture or
 * probeSound does the loading. A sound is read twice: parseSound converts it to the device format,
 * and describeWav or describeOgg reads the source's own format from its headers. Results go to
 * out, and reasons for failure to err.
 */
#include "tools/kmvtool/Probe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>

#include "cast/ImageDecoder.h"
#include "cast/ImageLoading.h"
#include "platform/FileOpening.h"
#include "platform/MappedFile.h"
#include "platform/WaveOutput.h"
#include "sound/OutputFormat.h"
#include "sound/SoundDecoder.h"
#include "sound/WavParser.h"

namespace kestrel::kmvtool {

namespace {

// The format the player's audio device opens on a device that offers every
// 8-bit format, as it is asked for at start.
constexpr uint32_t kRequestedRate = 22050;

// The sound as stored in the file, before any conversion to the device format.
struct SourceFormat {
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;
    uint64_t frames = 0;
};

// Reads a little-endian number of up to 4 bytes, starting from the highest: 22 56 00 00 in hex
// gives 0x5622 = 22050. The caller makes sure that the bytes exist.
uint32_t little(std::span<const uint8_t> b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

std::optional<SourceFormat> describeWav(std::span<const uint8_t> bytes) {
    const sound::WavChunks chunks = sound::findWavChunks(bytes);
    if (!chunks.format || !chunks.samples) return std::nullopt;
    const auto format = sound::readWaveFormat(*chunks.format);
    // A zero block size would make the division below fail.
    if (!format || format->blockAlign == 0) return std::nullopt;
    SourceFormat s{format->channels, format->samplesPerSec, format->bitsPerSample, 0};
    // A cut-off last block is not counted. In PCM a block is one frame, so this is already the
    // frame count.
    const uint64_t blocks = chunks.samples->size() / format->blockAlign;
    const bool adpcm =
        format->formatTag == platform::kWaveFormatAdpcm || format->formatTag == platform::kWaveFormatImaAdpcm;
    // ADPCM blocks hold a fixed number of frames, given after the extra size.
    if (adpcm && chunks.format->size() >= 20)
        s.frames = blocks * little(*chunks.format, 18, 2);
    else
        s.frames = blocks;
    return s;
}

// An Ogg Vorbis stream: channels and rate from the identification header,
// frames from the granule position of the last page.
std::optional<SourceFormat> describeOgg(std::span<const uint8_t> bytes) {
    constexpr size_t kPageHeader = 27;
    if (bytes.size() < kPageHeader + 1 || std::memcmp(bytes.data(), "OggS", 4) != 0) return std::nullopt;
    const size_t segments = bytes[26];
    const size_t packet = kPageHeader + segments;
    // The identification packet follows the lacing table and starts with type 1 and "vorbis". The
    // 16 bytes checked reach to the end of the rate field: the channel count is at 11 and the rate
    // at 12 to 15.
    if (packet + 16 > bytes.size() || bytes[packet] != 1 || std::memcmp(&bytes[packet + 1], "vorbis", 6) != 0)
        return std::nullopt;
    // Vorbis stores no sample size, so 16 is a fixed figure here and not read from the file.
    SourceFormat s{bytes[packet + 11], little(bytes, packet + 12, 4), 16, 0};
    // Searches backwards from the last place where a full page header fits, so the fields read
    // below stay within the bytes. It stops before offset 0, the page with the identification
    // header.
    for (size_t at = bytes.size() - kPageHeader; at > 0; --at) {
        if (std::memcmp(&bytes[at], "OggS", 4) != 0) continue;
        // The high half is widened before the shift, as shifting a 32-bit value by 32 is
        // undefined.
        const uint64_t granule =
            static_cast<uint64_t>(little(bytes, at + 6, 4)) | static_cast<uint64_t>(little(bytes, at + 10, 4)) << 32;
        // All bits set means that no packet ends on this page, so it carries no position and the
        // search goes on to an earlier one.
        if (granule == UINT64_MAX) continue;
        s.frames = granule;
        break;
    }
    return s;
}

enum class FileKind { Bmp, DecodedPicture, Sound, Unknown };

bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> start) {
    // The size is compared first, so an empty or very short file simply does not match.
    return bytes.size() >= start.size() && std::equal(start.begin(), start.end(), bytes.begin());
}

// The kind of a file from its first bytes, whatever its name says: the
// signatures the player's readers look for.
FileKind kindOf(std::span<const uint8_t> bytes) {
    if (startsWith(bytes, {'B', 'M'})) return FileKind::Bmp;
    if (cast::pictureFormatOf(bytes) != cast::PictureFormat::None) return FileKind::DecodedPicture;
    if (sound::isRiffWave(bytes) || startsWith(bytes, {'O', 'g', 'g', 'S'})) return FileKind::Sound;
    return FileKind::Unknown;
}

int probeSound(const std::filesystem::path& path, const platform::MappedFile& file, std::ostream& out, std::ostream& err) {
    const auto device = sound::chooseOutputFormat(platform::kAllFormats8Bit, kRequestedRate, true);
    // The comma makes the exit code the returned value after the message is written; the other
    // error returns here work the same way.
    if (!device) return err << "kmvtool probe: no device format\n", 1;
    const sound::SoundHandle decoded = sound::parseSound(file.bytes(), *device);
    if (!decoded) return err << "kmvtool probe: " << platform::utf8Path(path) << ": does not decode as a sound\n", 1;
    // kindOf lets only RIFF WAVE and OggS files through to this point, so what is not a WAVE is
    // read as Ogg.
    const auto source = sound::isRiffWave(file.bytes()) ? describeWav(file.bytes()) : describeOgg(file.bytes());
    if (!source) return err << "kmvtool probe: " << platform::utf8Path(path) << ": no readable format header\n", 1;
    // The device format is 8-bit, one byte per sample, so bytes divided by channels give frames:
    // 44100 bytes in stereo are 22050 frames.
    out << "sound channels=" << source->channels << " rate=" << source->rate << " bits=" << source->bits
        << " frames=" << source->frames << " device-frames=" << decoded->sizeBytes() / device->channels
        << " device-rate=" << device->samplesPerSec << " device-channels=" << device->channels << "\n";
    return 0;
}

int probePicture(const std::filesystem::path& path, const platform::MappedFile& file, bool useDecoder, std::ostream& out,
                 std::ostream& err) {
    std::string reason;
    // useDecoder is false for BMP and true for the other picture formats. On failure, reason
    // supplies the text of the message.
    const auto image = cast::decodeImage(file.bytes(), useDecoder, &reason);
    if (image == nullptr) return err << "kmvtool probe: " << platform::utf8Path(path) << ": " << reason << "\n", 1;
    out << "picture width=" << image->width() << " height=" << image->height() << " depth=" << image->depth() << "\n";
    return 0;
}

} // namespace

int runProbe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) return err << "kmvtool probe: expected one FILE\n", 2;
    // With an error code, these filesystem calls report trouble through ec and do not throw, so a
    // bad path ends in the message below.
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(platform::pathFromUtf8(args[0]), ec);
    if (ec || !std::filesystem::is_regular_file(path, ec))
        return err << "kmvtool probe: " << args[0] << ": no such file\n", 1;
    // Has to outlive the probe calls, which work on the bytes it provides.
    const platform::MappedFile file(path);
    if (!file.isOpen()) return err << "kmvtool probe: " << args[0] << ": cannot be read\n", 1;
    switch (kindOf(file.bytes())) {
    case FileKind::Bmp:
        return probePicture(path, file, false, out, err);
    case FileKind::DecodedPicture:
        return probePicture(path, file, true, out, err);
    case FileKind::Sound:
        return probeSound(path, file, out, err);
    case FileKind::Unknown:
        // Leaves the switch for the message that lists the accepted formats.
        break;
    }
    return err << "kmvtool probe: " << args[0]
               << ": not a picture (BMP, JPEG, PNG, GIF) or sound (WAV, Ogg Vorbis) file\n",
           1;
}

} // namespace kestrel::kmvtool
