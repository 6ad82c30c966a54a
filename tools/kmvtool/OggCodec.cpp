/*
 * Encodes float samples to an Ogg Vorbis stream in memory, decodes such a stream to count its
 * frames, and finds where a stream ends from its page headers alone. The encoder feeds samples to
 * libvorbis in chunks, moves the resulting packets into an Ogg stream and appends finished pages
 * to a byte vector. The decoder runs vorbisfile over a byte span through read, seek and tell
 * callbacks that share a MemorySource. oggStreamLength uses neither library, so it does not check
 * the audio itself.
 */
#include "tools/kmvtool/OggCodec.h"

#include "tools/kmvtool/ByteReader.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kestrel::kmvtool {
namespace {

// Owns the encoder's state in the order libvorbis needs it torn down.
struct Encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // These two flags tell the destructor which parts were set up, so that encodeOgg can return
    // early at any step.
    bool dspReady = false;
    bool streamReady = false;

    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    // Undoes the setup backwards: the block refers to the dsp state and the dsp state to the info,
    // so the info has to go last.
    ~Encoder() {
        if (streamReady) ogg_stream_clear(&stream);
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // The libvorbis structs point at each other inside this object, so a copy would point into the
    // original and free its memory twice.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

void appendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// In-memory source for the decoder.
struct MemorySource {
    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

// Follows the fread contract: it returns whole items, not bytes, and 0 at the end. With 10 bytes
// left, a request for 4096 items of size 1 copies 10 and returns 10.
size_t readMemory(void* destination, size_t size, size_t count, void* source) {
    auto* s = static_cast<MemorySource*>(source);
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
    const ogg_int64_t target = base + offset;
    // The position just past the last byte is allowed, since vorbisfile seeks to the end and asks
    // for the position to learn the length. A refused seek leaves the position as it was.
    if (target < 0 || target > static_cast<ogg_int64_t>(s->bytes.size())) return -1;
    s->position = static_cast<std::size_t>(target);
    return 0;
}

long tellMemory(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->position); }

} // namespace

Result<std::vector<std::uint8_t>> encodeOgg(const std::vector<float>& interleaved, const OggEncodeOptions& options) {
    if (options.channels < 1 || options.channels > 2) return Error{"Ogg: 1 or 2 channels expected"};
    Encoder enc;
    if (vorbis_encode_init_vbr(&enc.info, options.channels, options.sampleRate, options.quality) != 0)
        return Error{"Ogg: the encoder refused " + std::to_string(options.channels) + " channels at " +
                     std::to_string(options.sampleRate) + " Hz"};
    vorbis_comment_add_tag(&enc.comment, "ENCODER", "kmvtool");
    if (vorbis_analysis_init(&enc.dsp, &enc.info) != 0) return Error{"Ogg: analysis setup failed"};
    vorbis_block_init(&enc.dsp, &enc.block);
    // Set only once both the dsp state and the block exist, because the destructor clears the two
    // together.
    enc.dspReady = true;
    ogg_stream_init(&enc.stream, options.serial);
    enc.streamReady = true;

    std::vector<std::uint8_t> out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&enc.stream, &header);
    ogg_stream_packetin(&enc.stream, &commentHeader);
    ogg_stream_packetin(&enc.stream, &codeHeader);
    ogg_page page;
    // Flushing forces the three headers out now, so that the first audio packet starts on a fresh
    // page, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&enc.stream, &page) != 0)
        appendPage(out, page);

    const auto channels = static_cast<std::size_t>(options.channels);
    // Samples that do not fill a last frame are dropped: 5 stereo samples make 2 frames.
    const std::size_t frames = interleaved.size() / channels;
    constexpr std::size_t kChunk = 1024;
    std::size_t done = 0;
    bool ended = false;
    // 2500 frames go in as 1024, 1024 and 452, and a fourth pass with n == 0 closes the stream.
    // Empty input goes straight to that closing pass.
    while (!ended) {
        const std::size_t n = std::min(kChunk, frames - done);
        if (n == 0) {
            // Writing zero frames tells libvorbis that the input is over, which lets it mark the
            // last packet as end-of-stream.
            vorbis_analysis_wrote(&enc.dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
            // libvorbis wants one array per channel: in stereo, channel 1 of frame 3 comes from
            // sample 3 * 2 + 1 = 7.
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[(done + i) * channels + c];
            vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            // No packet is taken here, because the bitrate calls below hand the packets out.
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) != 0) {
                ogg_stream_packetin(&enc.stream, &packet);
                while (ogg_stream_pageout(&enc.stream, &page) != 0) {
                    // The page points into memory owned by the stream, so it is copied before the
                    // next call on that stream.
                    appendPage(out, page);
                    if (ogg_page_eos(&page) != 0) ended = true;
                }
            }
        }
        // Ends the loop even if no end-of-stream page came out, after writing whatever the stream
        // still holds.
        if (n == 0 && !ended) {
            while (ogg_stream_flush(&enc.stream, &page) != 0)
                appendPage(out, page);
            ended = true;
        }
    }
    return out;
}

Result<OggInfo> decodeOgg(std::span<const std::uint8_t> bytes) {
    MemorySource source{bytes, 0};
    // There is no close callback, since the span belongs to the caller.
    ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
        return Error{"Ogg: the decoder refused the stream"};
    OggInfo info;
    const vorbis_info* vi = ov_info(&file, -1);
    info.channels = vi->channels;
    info.sampleRate = vi->rate;
    float** pcm = nullptr;
    int section = 0;
    bool broken = false;
    for (;;) {
        const long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0) {
            broken = true;
            break;
        }
        info.frameCount += n;
    }
    // Done before either return, as the decoder holds memory of its own; a failed open needs no
    // such call.
    ov_clear(&file);
    if (broken) return Error{"Ogg: a hole in the stream after " + std::to_string(info.frameCount) + " frames"};
    return info;
}

std::size_t oggStreamLength(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    std::size_t at = 0;
    while (in.matches(at, "OggS")) {
        std::uint8_t flags = 0, segments = 0;
        // In an Ogg page header, byte 5 holds the flags and byte 26 the number of lacing values,
        // which start at byte 27.
        if (!in.u8(at + 5, flags) || !in.u8(at + 26, segments)) return 0;
        const std::size_t lacing = at + 27;
        if (!in.has(lacing, segments)) return 0;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += bytes[lacing + i];
        // The lacing values add up to the body size: two values of 255 and 45 give 300 bytes, so
        // the next page starts 27 + 2 + 300 = 329 bytes on.
        const std::size_t next = lacing + segments + body;
        if (next > bytes.size()) return 0;
        at = next;
        // Bit 0x04 marks the last page of the stream. Bytes after it are not looked at, so other
        // data may follow.
        if ((flags & 0x04) != 0) return at;
    }
    return 0;
}

} // namespace kestrel::kmvtool
