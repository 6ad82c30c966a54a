#pragma once
// Decodes one container block as what it holds and compares it with the
// member the cast list says owns it.
#include "tools/kmvtool/CastList.h"
#include "tools/kmvtool/ContainerReader.h"
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <span>
#include <string>

namespace kestrel::kmvtool {

struct BlockSummary {
    BlockKind kind = BlockKind::Bmp565;
    int width = 0;
    int height = 0;
    int depth = 0; // bits per pixel of the file (24 for JPEG)
    int channels = 0;
    long sampleRate = 0;
    std::int64_t frameCount = 0; // sample frames of a sound
    bool allMaskBitsClear = false;

    // "240x239x16", "mono 22050 Hz 6615 frames", ...
    std::string describe() const;
};

// Fully decodes the block; fails when it does not decode as its content kind.
Result<BlockSummary> inspectBlock(std::span<const std::uint8_t> bytes, ContentKind content);

// Fails when the block is not what the cast list expects at this place.
Status matchBlock(const BlockSummary& summary, const CastMember& member, const ExpectedBlock& expected);

} // namespace kestrel::kmvtool
