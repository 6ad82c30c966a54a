/*
 * Compresses interleaved float samples into a complete Ogg Vorbis stream held in memory. encodeOgg
 * sets up libvorbis, writes the header pages, then loops: samples go in, blocks are analysed into
 * packets, packets are gathered into pages, and pages are appended to the result. An Encoder
 * object owns the library state and releases it on every way out, including the early error
 * returns.
 */
#include "tools/kmvtool/OggEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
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
    // False until the matching setup is done; info and comment need no flag because the
    // constructor sets them up.
    bool dspReady = false;
    bool streamReady = false;

    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    // The block depends on the dsp state, and that on the info, so they are cleared in this order.
    ~Encoder() {
        if (streamReady) ogg_stream_clear(&stream);
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // Not copyable, as two owners would clear the same library memory.
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
};

// An Ogg page comes as two separate pieces, and the header has to go directly before its body.
void appendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

} // namespace

Result<std::vector<std::uint8_t>> encodeOgg(const std::vector<float>& interleaved, const OggEncodeOptions& options) {
    // Checked first, so the division by the channel count further down never sees zero.
    if (options.channels < 1 || options.channels > 2) return Error{"Ogg: 1 or 2 channels expected"};
    Encoder enc;
    if (vorbis_encode_init_vbr(&enc.info, options.channels, options.sampleRate, options.quality) != 0)
        return Error{"Ogg: the encoder refused " + std::to_string(options.channels) + " channels at " +
                     std::to_string(options.sampleRate) + " Hz"};
    vorbis_comment_add_tag(&enc.comment, "ENCODER", "kmvtool");
    if (vorbis_analysis_init(&enc.dsp, &enc.info) != 0) return Error{"Ogg: analysis setup failed"};
    vorbis_block_init(&enc.dsp, &enc.block);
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
    // A flush writes pages that are not full yet; without it the headers could share a page with
    // audio, which the Ogg mapping of Vorbis forbids.
    while (ogg_stream_flush(&enc.stream, &page) != 0)
        appendPage(out, page);

    const auto channels = static_cast<std::size_t>(options.channels);
    const std::size_t frames = interleaved.size() / channels;
    constexpr std::size_t kChunk = 1024;
    std::size_t done = 0;
    bool ended = false;
    while (!ended) {
        // Becomes 0 once all frames are handed over, or at once when there are none, and that pass
        // signals the end of input.
        const std::size_t n = std::min(kChunk, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&enc.dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[(done + i) * channels + c];
            vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n));
            done += n;
        }
        // One chunk may yield no block or several, since libvorbis gathers samples until a whole
        // block is ready.
        while (vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
            vorbis_analysis(&enc.block, nullptr);
            vorbis_bitrate_addblock(&enc.block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&enc.dsp, &packet) != 0) {
                ogg_stream_packetin(&enc.stream, &packet);
                // Gives out a page only when enough data has gathered or the stream has ended, so
                // packets may wait here over several chunks.
                while (ogg_stream_pageout(&enc.stream, &page) != 0) {
                    appendPage(out, page);
                    if (ogg_page_eos(&page) != 0) ended = true;
                }
            }
        }
        // Guarantees that the pass with no input is the last one, whether or not an end-of-stream
        // page was seen.
        if (n == 0 && !ended) {
            while (ogg_stream_flush(&enc.stream, &page) != 0)
                appendPage(out, page);
            ended = true;
        }
    }
    return out;
}

} // namespace kestrel::kmvtool
