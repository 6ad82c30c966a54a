#include "sound/OggDecoder.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

#include "platform/sdl/SdlAudioConverter.h"
#include "sound/SampleBuffer.h"
#include "sound/SoundDecoder.h"

namespace kestrel::sound {

namespace {

// A Vorbis packet yields at most half of the longest block (8192) per channel
// and takes at least one byte, so a stream cannot hold more frames than this
// per byte. A larger total is a damaged length, not sound.
constexpr uint64_t kMaxFramesPerByte = 4096;

// The decoder reports a damaged stretch once; a decoder that reports nothing
// but errors this many times in a row will not get further.
constexpr int kMaxFailedReads = 64;

// The stream the decoder reads: the caller's bytes, read forward and seeked
// within; reads past the end give nothing.
struct MemoryStream {
    const uint8_t* start;
    uint64_t length;
    uint64_t position;
};

size_t readStream(void* destination, size_t size, size_t count, void* source) {
    auto* stream = static_cast<MemoryStream*>(source);
    if (stream->position >= stream->length) return 0;
    size_t wanted = 0;
    if (__builtin_mul_overflow(size, count, &wanted)) wanted = SIZE_MAX;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(wanted, stream->length - stream->position));
    std::memcpy(destination, stream->start + stream->position, n);
    stream->position += n;
    return n;
}

int seekStream(void* source, ogg_int64_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(source);
    int64_t base = 0;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = static_cast<int64_t>(stream->position);
        break;
    case SEEK_END:
        base = static_cast<int64_t>(stream->length);
        break;
    default:
        return -1;
    }
    int64_t target = 0;
    // A position before the start cannot be read from; it is refused as a
    // file seek would refuse it.
    if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target) || target < 0) return -1;
    stream->position = static_cast<uint64_t>(target);
    return 0;
}

int closeStream(void*) { return 0; } // the bytes belong to the caller

long tellStream(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->position); }

// An Ogg page starts with the capture pattern and the stream structure
// version 0; the header type byte follows, its bit 1 marking the first page
// of a logical stream. A page header is at least 27 bytes.
constexpr uint8_t kPageStart[] = {'O', 'g', 'g', 'S', 0};
constexpr uint8_t kFirstPageFlag = 0x02;
constexpr size_t kPageHeaderBytes = 27;

// Whether a second logical stream begins after the first page (a chained
// stream). Chains are not played: each link may have a format of its own,
// and Tremor keeps (and never frees) a list of serial numbers when a later
// link's headers are damaged.
bool isChained(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2 * kPageHeaderBytes) return false;
    const auto end = bytes.end() - static_cast<ptrdiff_t>(kPageHeaderBytes) + 1;
    for (auto at = bytes.begin() + 1; at < end; ++at) {
        at = std::search(at, end, std::begin(kPageStart), std::end(kPageStart));
        if (at == end) return false;
        if ((at[sizeof kPageStart] & kFirstPageFlag) != 0) return true;
    }
    return false;
}

class VorbisFile {
  public:
    VorbisFile() = default;
    ~VorbisFile() {
        if (open_) ov_clear(&file_);
    }
    VorbisFile(const VorbisFile&) = delete;
    VorbisFile& operator=(const VorbisFile&) = delete;

    bool open(MemoryStream& stream) {
        const ov_callbacks callbacks{readStream, seekStream, closeStream, tellStream};
        open_ = ov_open_callbacks(&stream, &file_, nullptr, 0, callbacks) == 0;
        return open_;
    }
    OggVorbis_File* get() { return &file_; }

  private:
    OggVorbis_File file_{};
    bool open_ = false;
};

} // namespace

SoundHandle decodeOggVorbis(std::span<const uint8_t> bytes, const platform::WaveFormat& out) {
    MemoryStream stream{bytes.data(), bytes.size(), 0};
    if (isChained(bytes)) return {};
    VorbisFile file;
    if (!file.open(stream)) return {};

    const vorbis_info* info = ov_info(file.get(), -1);
    if (info == nullptr || info->channels < 1 || info->channels > 0xFFFF || info->rate < 1 ||
        static_cast<uint64_t>(info->rate) > UINT32_MAX)
        return {};
    const auto channels = static_cast<uint16_t>(info->channels);
    const auto rate = static_cast<uint32_t>(info->rate);
    platform::WaveFormat source;
    source.formatTag = platform::kWaveFormatPcm;
    source.channels = channels;
    source.samplesPerSec = rate;
    source.avgBytesPerSec = static_cast<uint32_t>(static_cast<uint64_t>(rate) * channels * 2);
    source.blockAlign = static_cast<uint16_t>(channels * 2);
    source.bitsPerSample = 16;

    // A format the converter does not take fails before the decoding work.
    platform::SdlAudioConverter probe;
    if (!probe.open(source, {}, out)) return {};

    // A stream of no frames (its headers and no audio) holds no sound to load.
    const ogg_int64_t total = ov_pcm_total(file.get(), -1);
    if (total <= 0 || static_cast<uint64_t>(total) > bytes.size() * kMaxFramesPerByte) return {};
    const size_t frameBytes = source.blockAlign;
    const size_t sizeBytes = static_cast<size_t>(total) * frameBytes;

    // Members are purged only when the buffer cannot be had: address space is
    // not scarce on a 64-bit system, so there is nothing to check beforehand.
    SampleBuffer pcm;
    if (!pcm.allocate(sizeBytes)) {
        purgeMembers(2 * static_cast<uint64_t>(sizeBytes));
        if (!pcm.allocate(sizeBytes)) return {};
    }

    // Slices of a sixteenth keep each decoder call short; at least one frame,
    // so that a very short sound decodes too.
    const size_t slice = std::max(sizeBytes / 16, frameBytes);
    size_t position = 0;
    int failedReads = 0;
    while (position < sizeBytes) {
        const size_t length = std::min({sizeBytes - position, slice, static_cast<size_t>(INT_MAX)});
        int section = 0;
        const long result =
            ov_read(file.get(), reinterpret_cast<char*>(pcm.data() + position), static_cast<int>(length), &section);
        if (result > 0) {
            position += static_cast<size_t>(result);
            failedReads = 0;
        } else if (result == 0 || ++failedReads >= kMaxFailedReads) {
            break;
        }
    }
    if (position < sizeBytes) std::memset(pcm.data() + position, 0, sizeBytes - position);

    return convertToOutput(source, {}, {pcm.data(), pcm.size()}, out);
}

} // namespace kestrel::sound
