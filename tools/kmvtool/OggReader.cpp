/*
 * Checks Ogg Vorbis streams held in memory, either by decoding one to its end or by walking its
 * page headers. decodeOgg opens the decoder over a MemorySource and adds up what readFrames
 * returns until the end or a hole. KMVTOOL_TREMOR picks the decoder library, and readFrames hides
 * the difference between the two. oggStreamLength needs no decoder and works with either.
 */
#include "tools/kmvtool/OggReader.h"

#include "tools/kmvtool/ByteReader.h"

// The tool that also encodes decodes with the encoder's own library; without
// it, the integer decoder the player uses does the same work.
#if KMVTOOL_TREMOR
#include <tremor/ivorbisfile.h>
#else
#include <vorbis/vorbisfile.h>
#endif

#include <algorithm>
#include <cstring>
#include <string>

namespace kestrel::kmvtool {
namespace {

// In-memory source for the decoder.
struct MemorySource {
    // A view only: the bytes have to stay alive for as long as the decoder is open.
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

size_t readMemory(void* destination, size_t size, size_t count, void* source) {
    auto* s = static_cast<MemorySource*>(source);
    // A position at or past the end leaves nothing to read, and the test keeps the unsigned
    // subtraction from wrapping.
    const std::size_t left = s->position < s->bytes.size() ? s->bytes.size() - s->position : 0;
    const std::size_t n = std::min(size * count, left);
    if (n > 0) std::memcpy(destination, s->bytes.data() + s->position, n);
    s->position += n;
    return size == 0 ? 0 : n / size;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemorySource*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_SET)
        base = 0;
    else if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(s->position);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(s->bytes.size());
    else
        return -1;
    // Computed signed, so an offset that leads before the start shows up as negative and is
    // refused.
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(s->bytes.size())) return -1;
    s->position = static_cast<std::size_t>(target);
    return 0;
}

long tellMemory(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->position); }

// The sample frames of the next stretch of the stream: 0 at its end, negative at a hole.
long readFrames(OggVorbis_File& file, int channels) {
    int section = 0;
#if KMVTOOL_TREMOR
    // 16-bit samples, interleaved.
    char pcm[8192];
    const long bytes = ov_read(&file, pcm, sizeof pcm, &section);
    // ov_read counts bytes, and a frame takes 2 bytes per channel: a full buffer of 8192 bytes is
    // 2048 stereo frames. Zero and negative results pass through unchanged, as the caller tells
    // end and hole apart by them.
    return bytes <= 0 ? bytes : bytes / (2L * channels);
#else
    (void)channels;
    float** pcm = nullptr;
    // This call already counts frames, whatever the number of channels.
    return ov_read_float(&file, &pcm, 4096, &section);
#endif
}

} // namespace

Result<OggInfo> decodeOgg(std::span<const std::uint8_t> bytes) {
    MemorySource source{bytes, 0};
    ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
        return Error{"Ogg: the decoder refused the stream"};
    OggInfo info;
    const vorbis_info* vi = ov_info(&file, -1);
    // Read before the loop, because readFrames needs the channel count to turn bytes into frames.
    info.channels = vi->channels;
    info.sampleRate = vi->rate;
    bool broken = false;
    for (;;) {
        const long n = readFrames(file, info.channels);
        if (n == 0) break;
        if (n < 0) {
            broken = true;
            break;
        }
        info.frameCount += n;
    }
    // Has to run while source is still alive, and on the broken path too.
    ov_clear(&file);
    if (broken) return Error{"Ogg: a hole in the stream after " + std::to_string(info.frameCount) + " frames"};
    return info;
}

std::size_t oggStreamLength(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::size_t at = 0;
    while (in.matches(at, "OggS")) {
        std::uint8_t flags = 0, segments = 0;
        if (!in.u8(at + 5, flags) || !in.u8(at + 26, segments)) return 0;
        const std::size_t lacing = at + 27;
        // The whole lacing table must lie within the bytes before the loop below reads them
        // directly.
        if (!in.has(lacing, segments)) return 0;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += bytes[lacing + i];
        const std::size_t next = lacing + segments + body;
        // A page whose body runs past the end counts as cut short. Leaving the loop because the
        // next page lacks its OggS mark gives 0 as well, so a length comes back only for a stream
        // with its end page.
        if (next > bytes.size()) return 0;
        at = next;
        if ((flags & 0x04) != 0) return at;
    }
    return 0;
}

} // namespace kestrel::kmvtool
