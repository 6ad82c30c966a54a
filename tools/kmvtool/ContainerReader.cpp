/*
 * Splits a container into its blocks and checks that each one is whole. readContainer walks from
 * the magic to the trailer, and a block's start is known only from the packed length of the one
 * before. A zlib block gets that length from being inflated, a stored one from its own file format
 * through sniffContent and contentLength. The first block that does not add up ends the read with
 * an error naming its place. Inflated bytes are kept in the block and stored ones stay in the
 * file; blockBytes hides the difference.
 */
#include "tools/kmvtool/ContainerReader.h"

#include "cast/MediaFormat.h"
#include "tools/kmvtool/ByteReader.h"
#include "tools/kmvtool/JpegCodec.h"
#include "tools/kmvtool/OggReader.h"

#include <string>
#include <zlib.h>

namespace kestrel::kmvtool {
namespace {

constexpr std::size_t kMaxUnpackedBlock = 64u << 20; // refuses inflation bombs

std::string at(std::size_t index, std::size_t offset) {
    // Messages count blocks from 1, while index counts from 0.
    return "block " + std::to_string(index + 1) + " at offset " + std::to_string(offset) + ": ";
}

bool looksLikeZlib(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return false;
    const unsigned cmf = bytes[0], flg = bytes[1];
    // Deflate method, a window of at most 32 KB, a header divisible by 31 and no preset
    // dictionary: 0x78 0x9C passes, as 30876 = 31 * 996. No stored kind can be mistaken for this,
    // since "B", "R", "O" and 0xFF have low four bits of 2, 2, 15 and 15, not 8.
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && (flg & 0x20) == 0;
}

// Inflates the zlib stream at the start of input; consumed is its packed length.
Result<std::vector<std::uint8_t>> inflateStream(std::span<const std::uint8_t> input, std::size_t& consumed) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Error{"zlib could not start"};
    std::vector<std::uint8_t> out(16384);
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        // The buffer grows only when full, doubling from 16384 bytes and reaching the limit after
        // twelve steps; a stream still unfinished there is refused.
        if (z.total_out == out.size()) {
            if (out.size() >= kMaxUnpackedBlock) {
                inflateEnd(&z);
                return Error{"inflates to more than " + std::to_string(kMaxUnpackedBlock) + " bytes"};
            }
            out.resize(out.size() * 2);
        }
        // resize may have moved the buffer, so the output position is worked out afresh from
        // total_out on each turn.
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        rc = inflate(&z, Z_NO_FLUSH);
    }
    // total_in stops at the end of the stream even though input runs on into later blocks; that is
    // how the caller finds the next one.
    const std::size_t produced = z.total_out;
    consumed = z.total_in;
    inflateEnd(&z);
    // Each call had room for output, so Z_BUF_ERROR here means that the input ran out.
    if (rc != Z_STREAM_END)
        return Error{rc == Z_BUF_ERROR ? "the zlib stream is cut short" : "the zlib stream is damaged"};
    out.resize(produced);
    return out;
}

} // namespace

std::string_view contentKindName(ContentKind kind) {
    switch (kind) {
    case ContentKind::Bmp:
        return "BMP";
    case ContentKind::Jpeg:
        return "JPEG";
    case ContentKind::Wav:
        return "WAV";
    case ContentKind::Ogg:
        return "Ogg";
    }
    return "?";
}

// The span borrows from block or from file, so it must not outlive either. file must be the same
// bytes readContainer was given, because offset counts from their start.
std::span<const std::uint8_t> Container::blockBytes(std::span<const std::uint8_t> file, const ContainerBlock& block) {
    if (block.compressed) return block.inflated;
    return file.subspan(block.offset, block.packedSize);
}

bool sniffContent(std::span<const std::uint8_t> bytes, ContentKind& kind) {
    // RIFF heads other formats too, so WAVE is required as well. When nothing matches, kind is
    // left as it was.
    ByteReader in(bytes);
    if (in.matches(0, "BM"))
        kind = ContentKind::Bmp;
    else if (in.matches(0, "RIFF") && in.matches(8, "WAVE"))
        kind = ContentKind::Wav;
    else if (in.matches(0, "OggS"))
        kind = ContentKind::Ogg;
    else if (in.matches(0, "\xFF\xD8\xFF"))
        kind = ContentKind::Jpeg;
    else
        return false;
    return true;
}

// Returns 0 when no believable length is found, which readContainer turns into an error. bytes may
// run on into later blocks, so its size is only an upper bound.
std::size_t contentLength(std::span<const std::uint8_t> bytes, ContentKind kind) {
    ByteReader in(bytes);
    std::uint32_t size = 0;
    switch (kind) {
    case ContentKind::Bmp:
        // 54 is the 14-byte file header plus the 40-byte info header.
        if (!in.u32(2, size) || size < 54 || size > bytes.size()) return 0;
        return size;
    case ContentKind::Wav:
        // The RIFF size leaves out the first 8 bytes: a value of 8036 means a file of 8044.
        if (!in.u32(4, size) || size < 4 || size > bytes.size() - 8) return 0;
        return std::size_t{size} + 8;
    case ContentKind::Ogg:
        return oggStreamLength(bytes);
    case ContentKind::Jpeg:
        return jpegFileLength(bytes);
    }
    return 0;
}

Result<Container> readContainer(std::span<const std::uint8_t> file) {
    using namespace kestrel::cast;
    if (file.size() < kMediaMinimumSize)
        return Error{"the file has " + std::to_string(file.size()) + " bytes; a container has at least " +
                     std::to_string(kMediaMinimumSize)};
    ByteReader in(file);
    if (!in.matches(0, std::string_view(reinterpret_cast<const char*>(kMediaMagic.data()), kMediaMagic.size())))
        return Error{"no \"KMV!\" magic at the start"};
    Container container;
    const std::size_t end = file.size() - kMediaTrailerSize;
    in.u32(end, container.trailerWord);
    // A trailer word that fails its own test stops the read, whereas a checksum that disagrees
    // with the blocks is only recorded in checksumMatches.
    if (!trailerWordPasses(container.trailerWord)) return Error{"the trailer word fails the integrity test"};
    const auto blocks = file.subspan(kMediaMagicSize, end - kMediaMagicSize);
    container.checksumMatches =
        trailerWordFor(static_cast<std::uint32_t>(
            adler32(adler32(0, nullptr, 0), blocks.data(), static_cast<uInt>(blocks.size())))) == container.trailerWord;

    std::size_t pos = kMediaMagicSize;
    // Every accepted block has a packed length above 0, so pos advances on each turn.
    while (pos < end) {
        const std::size_t index = container.blocks.size();
        // Ends before the trailer, so a last block that is cut short cannot take the trailer's
        // bytes for its own.
        const auto rest = file.subspan(pos, end - pos);
        ContainerBlock block;
        block.offset = static_cast<std::uint32_t>(pos);
        if (looksLikeZlib(rest)) {
            std::size_t consumed = 0;
            auto inflated = inflateStream(rest, consumed);
            if (!inflated) return Error{at(index, pos) + inflated.error()};
            if (!sniffContent(*inflated, block.content))
                return Error{at(index, pos) + "inflates to bytes that are no BMP, WAV, Ogg or JPEG file"};
            // The inflated bytes must be one file and nothing more, so the lengths have to agree
            // exactly; a 0 from contentLength fails here too.
            const std::size_t length = contentLength(*inflated, block.content);
            if (length != inflated->size())
                return Error{at(index, pos) + "inflates to " + std::to_string(inflated->size()) + " bytes, its " +
                             std::string(contentKindName(block.content)) + " header says " + std::to_string(length)};
            block.compressed = true;
            block.packedSize = static_cast<std::uint32_t>(consumed);
            block.unpackedSize = static_cast<std::int32_t>(inflated->size());
            // Moved last, because the size above is still read from it.
            block.inflated = std::move(*inflated);
        } else {
            if (!sniffContent(rest, block.content))
                return Error{at(index, pos) + "neither a zlib stream nor a BMP, WAV, Ogg or JPEG file"};
            // Later blocks may follow in rest, so there is no exact size to compare with; the
            // file's own format alone decides where the block ends.
            const std::size_t length = contentLength(rest, block.content);
            if (length == 0)
                return Error{at(index, pos) + "the stored " + std::string(contentKindName(block.content)) +
                             " file is cut short"};
            block.packedSize = static_cast<std::uint32_t>(length);
            block.unpackedSize = static_cast<std::int32_t>(length);
        }
        pos += block.packedSize;
        container.blocks.push_back(std::move(block));
    }
    return container;
}

} // namespace kestrel::kmvtool
