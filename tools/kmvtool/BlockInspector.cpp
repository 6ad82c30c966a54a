/*
 * Turns a block's bytes into a BlockSummary and holds that summary against a cast list entry.
 * inspectBlock decodes the whole block, so damage in the pixels or samples shows up as well as bad
 * headers, and it refines the broad content kind into a BlockKind. matchBlock works on the summary
 * alone and stops at the first difference.
 */
#include "tools/kmvtool/BlockInspector.h"

#include "tools/kmvtool/BmpReader.h"
#include "tools/kmvtool/JpegCodec.h"
#include "tools/kmvtool/OggReader.h"
#include "tools/kmvtool/WavCodec.h"

namespace kestrel::kmvtool {
namespace {

// Entry i must be grey i, so entry 0x80 has to be 0x808080. A palette with fewer than 256 entries
// is never a ramp.
bool isGreyRamp(const std::vector<std::uint32_t>& palette) {
    if (palette.size() != 256) return false;
    for (std::uint32_t i = 0; i < 256; ++i)
        if (palette[i] != ((i << 16) | (i << 8) | i)) return false;
    return true;
}

} // namespace

std::string BlockSummary::describe() const {
    if (kind == BlockKind::Wav || kind == BlockKind::Ogg)
        return std::string(channels == 1 ? "mono" : "stereo") + " " + std::to_string(sampleRate) + " Hz " +
               std::to_string(frameCount) + " frames";
    return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
}

Result<BlockSummary> inspectBlock(std::span<const std::uint8_t> bytes, ContentKind content) {
    BlockSummary s;
    switch (content) {
    case ContentKind::Bmp: {
        // The header fields choose the block kind; the decoded pixels are needed only for the mask
        // test, but decoding also proves that the picture can be read.
        auto info = readBmpInfo(bytes);
        if (!info) return Error{info.error()};
        auto pixels = decodeBmp(bytes);
        if (!pixels) return Error{pixels.error()};
        s.width = info->width;
        s.height = info->height;
        s.depth = info->bitCount;
        switch (info->bitCount) {
        case 1: {
            s.kind = BlockKind::Mask1;
            s.allMaskBitsClear = true;
            // The test looks at the palette colour of each pixel and leaves out the opaque alpha
            // that decodeBmp adds. With entry 0 black and entry 1 white, as writeClearMask1 writes
            // them, a single set bit makes the result false.
            for (std::uint32_t p : pixels->pixels)
                s.allMaskBitsClear = s.allMaskBitsClear && (p & 0xFFFFFFu) == 0;
            break;
        }
        case 8:
            // Grey and colour pictures share the 8-bit format, so the palette alone tells them
            // apart.
            s.kind = isGreyRamp(info->palette) ? BlockKind::Grey8 : BlockKind::Bmp8;
            break;
        case 16:
            // decodeBmp also reads other 16-bit layouts, but a container block must have exactly
            // these masks.
            if (info->compression != 3 || info->masks[0] != 0xF800 || info->masks[1] != 0x07E0 ||
                info->masks[2] != 0x001F)
                return Error{"BMP: 16 bits without the 5-6-5 masks"};
            s.kind = BlockKind::Bmp565;
            break;
        default:
            // readBmpInfo admits 1, 8, 16 and 32 bits only, so this is the 32-bit case.
            s.kind = BlockKind::Bmp32;
            break;
        }
        return s;
    }
    case ContentKind::Jpeg: {
        auto picture = decodeJpeg(bytes);
        if (!picture) return Error{picture.error()};
        s.kind = BlockKind::Jpeg;
        s.width = picture->width;
        s.height = picture->height;
        s.depth = 24;
        return s;
    }
    case ContentKind::Wav: {
        auto info = readWav(bytes);
        if (!info) return Error{info.error()};
        if (info->formatTag != 1 || info->bitsPerSample != 8)
            return Error{"WAV: expected 8-bit PCM, found format " + std::to_string(info->formatTag) + " with " +
                         std::to_string(info->bitsPerSample) + " bits"};
        if (!info->factBeforeFormat) return Error{"WAV: no \"fact\" chunk before \"fmt \""};
        s.kind = BlockKind::Wav;
        s.channels = info->channels;
        s.sampleRate = info->sampleRate;
        s.frameCount = info->frameCount;
        return s;
    }
    case ContentKind::Ogg: {
        auto info = decodeOgg(bytes);
        if (!info) return Error{info.error()};
        s.kind = BlockKind::Ogg;
        s.channels = info->channels;
        s.sampleRate = info->sampleRate;
        s.frameCount = info->frameCount;
        return s;
    }
    }
    // Each case above returns, so only a content value without a case gets here.
    return Error{"unknown content"};
}

// The kind is compared first because it decides which summary fields were filled in. A mask is
// checked against the size of the member that owns it.
Status matchBlock(const BlockSummary& summary, const CastMember& member, const ExpectedBlock& expected) {
    const std::string who = "member " + std::to_string(member.number) + (expected.isMask ? " (mask)" : "") + ": ";
    if (summary.kind != expected.kind)
        return Error{who + "expected a " + std::string(blockKindName(expected.kind)) + " block, found " +
                     std::string(blockKindName(summary.kind))};
    // Sounds are compared by channels and rate; their length is not part of the check.
    if (!isPicture(expected.kind)) {
        if (summary.channels != member.channels || summary.sampleRate != member.sampleRate)
            return Error{who + "expected " + std::to_string(member.channels) + " channels at " +
                         std::to_string(member.sampleRate) + " Hz, found " + summary.describe()};
        return {};
    }
    if (summary.width != member.width || summary.height != member.height)
        return Error{who + "expected " + std::to_string(member.width) + "x" + std::to_string(member.height) +
                     ", found " + summary.describe()};
    // A JPEG is summarised as 24 bits while its member is listed with depth 16, and a mask has 1
    // bit whatever its owner's depth, so neither can be compared.
    if (expected.kind != BlockKind::Jpeg && expected.kind != BlockKind::Mask1 && summary.depth != member.depth)
        return Error{who + "expected depth " + std::to_string(member.depth) + ", found " + summary.describe()};
    if (expected.isMask && !summary.allMaskBitsClear) return Error{who + "the mask hides part of the picture"};
    return {};
}

} // namespace kestrel::kmvtool
