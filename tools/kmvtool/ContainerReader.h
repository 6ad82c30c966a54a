#pragma once
// Reads a media container. The container has no directory, so its blocks are
// found by walking it: a zlib stream ends where its deflate data ends, and a
// stored block is a BMP, WAV, Ogg or JPEG file whose own structure gives its
// length. Every step is checked against the bytes it lies in.
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kestrel::kmvtool {

enum class ContentKind { Bmp, Jpeg, Wav, Ogg };

std::string_view contentKindName(ContentKind kind);

struct ContainerBlock {
    std::uint32_t offset = 0;
    std::uint32_t packedSize = 0;
    std::int32_t unpackedSize = 0;
    bool compressed = false;
    ContentKind content = ContentKind::Bmp;
    std::vector<std::uint8_t> inflated; // the unpacked bytes of a compressed block
};

struct Container {
    std::vector<ContainerBlock> blocks;
    std::uint32_t trailerWord = 0;
    bool checksumMatches = false; // the trailer word is the one the blocks' Adler-32 gives

    // The unpacked bytes of a block (a view into file or into the block).
    static std::span<const std::uint8_t> blockBytes(std::span<const std::uint8_t> file, const ContainerBlock& block);
};

// Checks the magic and the trailer word, then walks every block. Fails with a
// message that names the block and its offset.
Result<Container> readContainer(std::span<const std::uint8_t> file);

// The kind of a file by its first bytes, when it is one the container holds.
bool sniffContent(std::span<const std::uint8_t> bytes, ContentKind& kind);
// The length of the file of that kind at the start of bytes; 0 when incomplete.
std::size_t contentLength(std::span<const std::uint8_t> bytes, ContentKind kind);

} // namespace kestrel::kmvtool
