#pragma once
// Assembles a media container: the magic, the blocks back to back (each one
// zlib-compressed when that is smaller, unless it must stay stored), then the
// trailer word. The output depends only on the blocks, byte for byte.
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <vector>

namespace kestrel::kmvtool {

struct BlockToPack {
    std::vector<std::uint8_t> bytes;
    bool storedAlways = false;
};

struct BlockExtent {
    std::uint32_t offset = 0;
    std::uint32_t packedSize = 0;
    std::int32_t unpackedSize = 0;
};

struct WrittenContainer {
    std::vector<std::uint8_t> bytes;
    std::vector<BlockExtent> extents; // one per block, in order
};

Result<WrittenContainer> writeContainer(const std::vector<BlockToPack>& blocks);

} // namespace kestrel::kmvtool
