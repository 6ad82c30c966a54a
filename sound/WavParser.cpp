/*
 * Reads a RIFF WAVE file held in memory without copying its samples. The chunk walk returns spans
 * into the caller's bytes, so those bytes must outlive the result, and the format reader then
 * takes the fields out of the format chunk. Numbers are put together byte by byte in little-endian
 * order, which works on any host and at any alignment.
 */
#include "sound/WavParser.h"

#include <cstring>

namespace kestrel::sound {

namespace {

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool hasId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

} // namespace

bool isRiffWave(std::span<const uint8_t> bytes) {
    return bytes.size() >= 12 && hasId(bytes.data(), "RIFF") && hasId(bytes.data() + 8, "WAVE");
}

WavChunks findWavChunks(std::span<const uint8_t> bytes) {
    WavChunks chunks;
    size_t offset = 12;
    // The first test keeps the unsigned subtraction from wrapping when the input is shorter than
    // 12 bytes.
    while (offset <= bytes.size() && bytes.size() - offset >= 8) {
        const uint8_t* header = bytes.data() + offset;
        const uint64_t sizeBytes = readU32(header + 4);
        const size_t dataOffset = offset + 8;
        const size_t available = bytes.size() - dataOffset;
        const std::span<const uint8_t> data =
            bytes.subspan(dataOffset, sizeBytes < available ? static_cast<size_t>(sizeBytes) : available);
        if (hasId(header, "fmt ")) chunks.format = data;
        if (hasId(header, "data")) chunks.samples = data;
        // Sizes near 2^32 are summed in 64 bits; a chunk that runs past the
        // end ends the walk.
        const uint64_t next = dataOffset + sizeBytes + (sizeBytes & 1);
        // With a chunk at offset 12 and a size of 5, the data starts at 20 and the next header,
        // after one pad byte, at 26.
        if (next > bytes.size()) break;
        offset = static_cast<size_t>(next);
    }
    return chunks;
}

std::optional<platform::WaveFormat> readWaveFormat(std::span<const uint8_t> formatChunk) {
    if (formatChunk.size() < 16) return std::nullopt;
    const uint8_t* p = formatChunk.data();
    platform::WaveFormat format;
    format.formatTag = readU16(p);
    format.channels = readU16(p + 2);
    format.samplesPerSec = readU32(p + 4);
    format.avgBytesPerSec = readU32(p + 8);
    format.blockAlign = readU16(p + 12);
    format.bitsPerSample = readU16(p + 14);
    // A 16-byte chunk ends before this field.
    format.extraSize = formatChunk.size() >= 18 ? readU16(p + 16) : 0;
    return format;
}

} // namespace kestrel::sound
