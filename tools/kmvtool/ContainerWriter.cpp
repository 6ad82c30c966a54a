/*
 * Builds the container in memory in a single pass. Blocks are appended behind the magic and an
 * extent is noted for each, so extents line up with the input by index. The trailer comes last
 * because its word is derived from the Adler-32 of the blocks already written. Any error returns
 * without a partial container.
 */
#include "tools/kmvtool/ContainerWriter.h"

#include "cast/MediaFormat.h"
#include "tools/kmvtool/ByteWriter.h"

#include <string>
#include <zlib.h>

namespace kestrel::kmvtool {

Result<WrittenContainer> writeContainer(const std::vector<BlockToPack>& blocks) {
    using namespace kestrel::cast;
    WrittenContainer out;
    ByteWriter w;
    w.bytes(kMediaMagic);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = blocks[i];
        if (block.bytes.empty()) return Error{"block " + std::to_string(i + 1) + " is empty"};
        BlockExtent extent;
        // Taken before the block is appended, so offsets count from the start of the file, magic
        // included.
        extent.offset = static_cast<std::uint32_t>(w.size());
        extent.unpackedSize = static_cast<std::int32_t>(block.bytes.size());
        std::vector<std::uint8_t> packed;
        if (!block.storedAlways) {
            // The variable goes in as the buffer's capacity and comes back as the packed length,
            // which the second resize trims to.
            uLongf packedSize = compressBound(static_cast<uLong>(block.bytes.size()));
            packed.resize(packedSize);
            if (compress2(packed.data(), &packedSize, block.bytes.data(), static_cast<uLong>(block.bytes.size()),
                          Z_BEST_COMPRESSION) != Z_OK)
                return Error{"zlib failed on block " + std::to_string(i + 1)};
            packed.resize(packedSize);
        }
        // A block is stored exactly when its packed size equals its unpacked size.
        if (block.storedAlways || packed.size() >= block.bytes.size()) {
            // A tie is stored too: 100 bytes that pack to 100 or more go in raw, so equal sizes
            // cannot mean a zlib stream.
            w.bytes(block.bytes);
            extent.packedSize = static_cast<std::uint32_t>(block.bytes.size());
        } else {
            w.bytes(packed);
            extent.packedSize = static_cast<std::uint32_t>(packed.size());
        }
        out.extents.push_back(extent);
    }
    const auto& bytes = w.data();
    // Must run before the trailer is appended, as the sum covers everything after the magic.
    const uLong checksum = adler32(adler32(0, nullptr, 0), bytes.data() + kMediaMagicSize,
                                   static_cast<uInt>(bytes.size() - kMediaMagicSize));
    w.u32(trailerWordFor(static_cast<std::uint32_t>(checksum)));
    if (w.size() > 0xFFFFFFFFu) return Error{"the container would pass 4 GiB"};
    out.bytes = w.take();
    return out;
}

} // namespace kestrel::kmvtool
