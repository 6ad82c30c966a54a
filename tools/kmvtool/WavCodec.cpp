/*
 * Writes samples out as a complete WAV image and reads the layout of an existing one. The writer
 * emits its chunks in a single pass and patches the RIFF size in at the end, once the length is
 * known. The reader steps from chunk to chunk, checks that each body lies inside the bytes before
 * using it, and reports where the sample data is without copying it.
 */
#include "tools/kmvtool/WavCodec.h"

#include "tools/kmvtool/ByteReader.h"
#include "tools/kmvtool/ByteWriter.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrel::kmvtool {

std::vector<std::uint8_t> writeWav8(const std::vector<float>& samples, std::uint32_t sampleRate) {
    const auto count = static_cast<std::uint32_t>(samples.size());
    ByteWriter out;
    out.tag("RIFF");
    out.u32(0); // patched below
    out.tag("WAVE");
    out.tag("fact");
    out.u32(4);
    out.u32(count);
    out.tag("fmt ");
    // Sixteen bytes of format fields plus the two-byte extension size, written as 0 below.
    out.u32(18);
    out.u16(1); // PCM
    out.u16(1);
    out.u32(sampleRate);
    // The byte rate equals the sample rate, since a mono 8-bit frame is one byte.
    out.u32(sampleRate);
    out.u16(1);
    out.u16(8);
    out.u16(0);
    out.tag("data");
    out.u32(count);
    for (float s : samples) {
        // Silence is 128: -1 maps to 1, 0 to 128 and 1 to 255.
        const long level = std::lround(std::clamp(s, -1.0f, 1.0f) * 127.0f) + 128;
        out.u8(static_cast<std::uint8_t>(std::clamp(level, 0L, 255L)));
    }
    if (count % 2 == 1) out.u8(128); // RIFF chunks are padded to an even size
    // The RIFF size leaves out its own tag and size field. Three samples make 58 header bytes, 3
    // data bytes and 1 pad byte, so 62 - 8 = 54 is stored.
    out.patchU32(4, static_cast<std::uint32_t>(out.size() - 8));
    return out.take();
}

Result<WavInfo> readWav(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    if (!in.matches(0, "RIFF") || !in.matches(8, "WAVE")) return Error{"WAV: no RIFF WAVE header"};
    WavInfo info;
    bool haveFormat = false, haveData = false, sawFact = false;
    std::size_t at = 12;
    while (in.has(at, 8)) {
        std::uint32_t chunkSize = 0;
        in.u32(at + 4, chunkSize);
        const std::size_t body = at + 8;
        if (!in.has(body, chunkSize))
            return Error{"WAV: chunk at " + std::to_string(at) + " claims " + std::to_string(chunkSize) +
                         " bytes, only " + std::to_string(bytes.size() - body) + " remain"};
        if (in.matches(at, "fact")) {
            sawFact = true;
        } else if (in.matches(at, "fmt ")) {
            if (chunkSize < 16) return Error{"WAV: \"fmt \" chunk of " + std::to_string(chunkSize) + " bytes"};
            std::uint16_t blockAlign = 0;
            in.u16(body, info.formatTag);
            in.u16(body + 2, info.channels);
            in.u32(body + 4, info.sampleRate);
            in.u16(body + 12, blockAlign);
            in.u16(body + 14, info.bitsPerSample);
            info.factBeforeFormat = sawFact;
            haveFormat = true;
        } else if (in.matches(at, "data")) {
            info.dataOffset = static_cast<std::uint32_t>(body);
            info.dataBytes = chunkSize;
            haveData = true;
        }
        // An odd-sized chunk is followed by a pad byte that its size does not count: after a
        // 3-byte body the next header is 4 bytes on.
        at = body + chunkSize + (chunkSize & 1u);
    }
    if (!haveFormat) return Error{"WAV: no \"fmt \" chunk"};
    if (!haveData) return Error{"WAV: no \"data\" chunk"};
    // 16-bit stereo gives 2 * 2 = 4 bytes a frame. No channels, or fewer than 8 bits, gives 0,
    // which must be turned away before the division.
    const std::uint32_t frameBytes = std::uint32_t{info.channels} * (info.bitsPerSample / 8u);
    if (frameBytes == 0) return Error{"WAV: zero-sized sample frames"};
    info.frameCount = info.dataBytes / frameBytes;
    return info;
}

} // namespace kestrel::kmvtool
