/*
 * Generates Ogg Vorbis streams in memory by calling an encoder library that is looked up at run
 * time. The first use of the shared instance loads the library and fills a table of function
 * pointers; if the library or one name is missing, the instance stays unavailable and encoding
 * returns no bytes. Encoding passes samples through analysis blocks, packets and pages, and
 * appends each finished page to the result. The codec state lives in local variables, so calls
 * share nothing but the pointers, and the same arguments give the same samples to encode.
 */
#pragma once
// Ogg Vorbis fixtures made at run time from a generated sine with
// libvorbisenc, so that no binary file is needed. libvorbis exports the same
// function names as Tremor (vorbis_info_init, vorbis_block_init, ...), which
// the player links; libvorbisenc is therefore loaded into a link namespace of
// its own (dlmopen), where its names cannot bind to Tremor's or Tremor's to
// its.
#include <dlfcn.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kestrel::sound::testing {

class OggSineEncoder {
  public:
    // The process-wide encoder; loaded once, never unloaded.
    static const OggSineEncoder& instance() {
        static const OggSineEncoder encoder;
        return encoder;
    }

    bool available() const { return available_; }

    // An Ogg Vorbis stream of `seconds` of a sine of `frequencyHz` at half
    // scale on every channel, plus white noise of amplitude `noise` (0 to
    // 0.5), which makes the stream as costly to decode as real sound. Empty
    // when the encoder is not available or refuses the format.
    std::vector<uint8_t> encode(int channels, long rate, double seconds, double frequencyHz, double noise = 0) const {
        std::vector<uint8_t> out;
        if (!available_) return out;
        vorbis_info info;
        infoInit_(&info);
        // Only `info` has been set up at this point, so it is all there is to clear when the
        // format is refused.
        if (encodeInitVbr_(&info, channels, rate, 0.4f) != 0) {
            infoClear_(&info);
            return out;
        }
        vorbis_comment comment;
        commentInit_(&comment);
        vorbis_dsp_state dsp;
        // The analysis state refers to `info` from here on, so `info` has to outlive it.
        analysisInit_(&dsp, &info);
        vorbis_block block;
        blockInit_(&dsp, &block);
        ogg_stream_state stream;
        // Each stream gets serial number 1, so a test that joins two of them has to renumber one.
        streamInit_(&stream, 1);

        ogg_packet header, commentHeader, codebooks;
        // A decoder needs the three header packets before any audio, in this order.
        headerOut_(&dsp, &comment, &header, &commentHeader, &codebooks);
        packetIn_(&stream, &header);
        packetIn_(&stream, &commentHeader);
        packetIn_(&stream, &codebooks);
        ogg_page page;
        // A page only points into memory owned by `stream`, which later calls reuse, so its bytes
        // are copied out at once.
        auto putPage = [&] {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        };
        // Flushing forces out pages that are not yet full, so the first audio packet starts a new
        // page. Tests that cut a stream after its headers depend on this.
        while (flush_(&stream, &page) != 0)
            putPage();

        // Rounded, because a length such as 10.0 / 22050 seconds may multiply back to slightly
        // less than 10. Zero frames is allowed: the loop then goes straight to the end of the
        // stream.
        const long frames = std::lround(seconds * static_cast<double>(rate));
        uint32_t noiseState = 1;
        long written = 0;
        bool ended = false;
        while (!ended) {
            if (written < frames) {
                const long n = std::min(1024L, frames - written);
                float** buffers = analysisBuffer_(&dsp, static_cast<int>(n));
                for (long i = 0; i < n; ++i) {
                    // Time is counted from the start of the stream, not of the chunk, so the sine
                    // runs on without a jump every 1024 frames.
                    const double t = static_cast<double>(written + i) / static_cast<double>(rate);
                    const double sine = 0.5 * std::sin(2 * std::numbers::pi * frequencyHz * t);
                    for (int c = 0; c < channels; ++c) {
                        // A linear congruential generator that relies on unsigned wraparound; its
                        // fixed seed makes the noise repeatable. The upper 24 bits are scaled to
                        // -1 up to just under 1: the first state, 1015568748, gives about -0.53.
                        // Each channel draws its own value, so the channels differ once `noise` is
                        // not 0.
                        noiseState = noiseState * 1664525u + 1013904223u;
                        const double white = static_cast<double>(noiseState >> 8) / (1u << 24) * 2 - 1;
                        buffers[c][i] = static_cast<float>(sine + noise * white);
                    }
                }
                analysisWrote_(&dsp, static_cast<int>(n));
                written += n;
            } else {
                // Without this the encoder would keep waiting for more samples, the last page
                // would not be marked, and the loop would not end.
                analysisWrote_(&dsp, 0); // end of stream
            }
            // A write may complete no block or several, so blocks are drained until none is ready.
            while (blockOut_(&dsp, &block) == 1) {
                // No packet is asked for here because the bitrate manager hands them out below.
                analysis_(&block, nullptr);
                bitrateAddBlock_(&block);
                ogg_packet packet;
                while (bitrateFlushPacket_(&dsp, &packet) != 0) {
                    packetIn_(&stream, &packet);
                    while (pageOut_(&stream, &page) != 0) {
                        putPage();
                        if (pageEos_(&page) != 0) ended = true;
                    }
                }
            }
        }
        // Cleared in reverse order of setup: the block before the analysis state it belongs to,
        // and `info` last.
        streamClear_(&stream);
        blockClear_(&block);
        dspClear_(&dsp);
        commentClear_(&comment);
        infoClear_(&info);
        return out;
    }

  private:
    // Stores the named function in `fn`, whose type is deduced from the member. A missing name
    // only clears `available_`, so one failure among the calls is enough to disable the encoder.
    // The lookup through the handle also covers the libraries it depends on, which is how the ogg_
    // names are found.
    template <typename Fn> void bind(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(dlsym(library_, name));
        if (fn == nullptr) available_ = false;
    }

    OggSineEncoder() {
        library_ = dlmopen(LM_ID_NEWLM, "libvorbisenc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;
        // Set before the lookups, since they can only turn it off.
        available_ = true;
        bind(infoInit_, "vorbis_info_init");
        bind(infoClear_, "vorbis_info_clear");
        bind(encodeInitVbr_, "vorbis_encode_init_vbr");
        bind(commentInit_, "vorbis_comment_init");
        bind(commentClear_, "vorbis_comment_clear");
        bind(analysisInit_, "vorbis_analysis_init");
        bind(blockInit_, "vorbis_block_init");
        bind(blockClear_, "vorbis_block_clear");
        bind(dspClear_, "vorbis_dsp_clear");
        bind(headerOut_, "vorbis_analysis_headerout");
        bind(analysisBuffer_, "vorbis_analysis_buffer");
        bind(analysisWrote_, "vorbis_analysis_wrote");
        bind(blockOut_, "vorbis_analysis_blockout");
        bind(analysis_, "vorbis_analysis");
        bind(bitrateAddBlock_, "vorbis_bitrate_addblock");
        bind(bitrateFlushPacket_, "vorbis_bitrate_flushpacket");
        bind(streamInit_, "ogg_stream_init");
        bind(streamClear_, "ogg_stream_clear");
        bind(packetIn_, "ogg_stream_packetin");
        bind(flush_, "ogg_stream_flush");
        bind(pageOut_, "ogg_stream_pageout");
        bind(pageEos_, "ogg_page_eos");
    }

    void* library_ = nullptr;
    bool available_ = false;
    // The types come from the Vorbis and Ogg headers, so the compiler checks each call. Call
    // through these pointers: a plain vorbis_ call would bind to the library the program is linked
    // with.
    decltype(&vorbis_info_init) infoInit_ = nullptr;
    decltype(&vorbis_info_clear) infoClear_ = nullptr;
    decltype(&vorbis_encode_init_vbr) encodeInitVbr_ = nullptr;
    decltype(&vorbis_comment_init) commentInit_ = nullptr;
    decltype(&vorbis_comment_clear) commentClear_ = nullptr;
    decltype(&vorbis_analysis_init) analysisInit_ = nullptr;
    decltype(&vorbis_block_init) blockInit_ = nullptr;
    decltype(&vorbis_block_clear) blockClear_ = nullptr;
    decltype(&vorbis_dsp_clear) dspClear_ = nullptr;
    decltype(&vorbis_analysis_headerout) headerOut_ = nullptr;
    decltype(&vorbis_analysis_buffer) analysisBuffer_ = nullptr;
    decltype(&vorbis_analysis_wrote) analysisWrote_ = nullptr;
    decltype(&vorbis_analysis_blockout) blockOut_ = nullptr;
    decltype(&vorbis_analysis) analysis_ = nullptr;
    decltype(&vorbis_bitrate_addblock) bitrateAddBlock_ = nullptr;
    decltype(&vorbis_bitrate_flushpacket) bitrateFlushPacket_ = nullptr;
    decltype(&ogg_stream_init) streamInit_ = nullptr;
    decltype(&ogg_stream_clear) streamClear_ = nullptr;
    decltype(&ogg_stream_packetin) packetIn_ = nullptr;
    decltype(&ogg_stream_flush) flush_ = nullptr;
    decltype(&ogg_stream_pageout) pageOut_ = nullptr;
    decltype(&ogg_page_eos) pageEos_ = nullptr;
};

} // namespace kestrel::sound::testing
