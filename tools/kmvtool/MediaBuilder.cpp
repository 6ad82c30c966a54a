/*
 * Turns a media folder into a packed container and its generated member table. buildMedia loads
 * cast.list, asks buildMemberBlocks for the blocks of each member in list order, appends them to
 * one vector and writes the container from it. Pictures are rendered from SVG and, unless the
 * block keeps alpha, pass through flattenPicture before they are written; texts are drawn with a
 * font, and sounds are synthesised from a recipe. The first member that fails ends the whole build
 * with an error.
 */
#include "tools/kmvtool/MediaBuilder.h"

#include "tools/kmvtool/BmpWriter.h"
#include "tools/kmvtool/JpegCodec.h"
#include "tools/kmvtool/OggEncoder.h"
#include "tools/kmvtool/Quantizer.h"
#include "tools/kmvtool/SoundRecipe.h"
#include "tools/kmvtool/SvgRenderer.h"
#include "tools/kmvtool/Synthesizer.h"
#include "tools/kmvtool/TableWriter.h"
#include "tools/kmvtool/TextRenderer.h"
#include "tools/kmvtool/WavCodec.h"

namespace kestrel::kmvtool {
namespace {

// Pixels drawn fainter than this are left see-through in keyed pictures.
constexpr std::uint32_t kSeeThroughBelowAlpha = 8;
// A drawn pixel that would come out exactly white is moved to this colour.
constexpr std::uint32_t kNearWhite = 0xF8F8F8;
// The Ogg stream serial: fixed, so the same samples always give the same bytes.
constexpr int kOggSerialBase = 0x4B4D5600;

// Blends one pixel over an opaque matte, channel by channel; adding 127 before the division rounds
// to the nearest value. Alpha 0 gives the matte back exactly and 255 the pixel itself. Black at
// alpha 128 over 255 gives (0 + 255 * 127 + 127) / 255 = 127.
std::uint32_t over(std::uint32_t argb, std::uint32_t matte) {
    const std::uint32_t a = alphaOf(argb);
    auto mix = [a](std::uint32_t top, std::uint32_t bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
    return makeArgb(255, mix(redOf(argb), redOf(matte)), mix(greenOf(argb), greenOf(matte)),
                    mix(blueOf(argb), blueOf(matte)));
}

Result<std::vector<BlockToPack>> pictureBlocks(const CastMember& m, const std::string& mediaDir) {
    auto rendered = renderSvg(mediaDir + "/" + m.source, m.width, m.height);
    if (!rendered) return Error{rendered.error()};
    std::vector<BlockToPack> blocks;
    switch (m.block) {
    case BlockKind::Bmp32: {
        // The one picture block that keeps its alpha, so it skips flattenPicture and ignores the
        // matte colour.
        Raster straight = *rendered;
        for (auto& p : straight.pixels)
            if (alphaOf(p) == 0) p = 0; // empty pixels carry no colour
        blocks.push_back({writeBmp32(straight), m.storedAlways});
        break;
    }
    case BlockKind::Bmp565:
        blocks.push_back({writeBmp565(flattenPicture(*rendered, m, nullptr)), m.storedAlways});
        break;
    case BlockKind::Bmp8: {
        // Stays empty for a member that is not keyed, so quantize gets either one flag per pixel
        // or none at all.
        std::vector<bool> seeThrough;
        const Raster flat = flattenPicture(*rendered, m, m.keyed ? &seeThrough : nullptr);
        const IndexedPicture indexed = quantize(flat, seeThrough, m.dither);
        blocks.push_back({writeBmp8(m.width, m.height, indexed.indexes, indexed.palette), m.storedAlways});
        break;
    }
    case BlockKind::Jpeg: {
        auto jpeg = encodeJpeg(flattenPicture(*rendered, m, nullptr), m.jpegQuality);
        if (!jpeg) return Error{jpeg.error()};
        // The order counts: the JPEG block comes first and its mask, of the member's size, follows
        // directly.
        blocks.push_back({std::move(*jpeg), true}); // JPEG pictures are always stored
        blocks.push_back({writeClearMask1(m.width, m.height), false});
        break;
    }
    default:
        return Error{"member " + std::to_string(m.number) + ": no picture block kind"};
    }
    return blocks;
}

// Draws the member's own text, so nothing is read from the media folder. An empty font path from
// findFont means the font is missing and fails the member.
Result<std::vector<BlockToPack>> textBlocks(const CastMember& m) {
    const std::string font = findFont(m.font);
    if (font.empty()) return Error{"member " + std::to_string(m.number) + ": font " + m.font + " not found"};
    auto picture = renderText(m.text, font, m.width, m.height, m.maxPixelSize);
    if (!picture) return Error{"member " + std::to_string(m.number) + ": " + picture.error()};
    std::vector<BlockToPack> blocks;
    blocks.push_back({writeBmpGrey8(m.width, m.height, picture->greys), m.storedAlways});
    return blocks;
}

Result<std::vector<BlockToPack>> soundBlocks(const CastMember& m, const std::string& mediaDir) {
    auto recipe = SoundRecipe::load(mediaDir + "/" + m.source);
    if (!recipe) return Error{recipe.error()};
    const std::vector<float> samples = synthesize(*recipe, m.sampleRate, m.channels);
    std::vector<BlockToPack> blocks;
    if (m.block == BlockKind::Wav) {
        blocks.push_back({writeWav8(samples, static_cast<std::uint32_t>(m.sampleRate)), m.storedAlways});
        return blocks;
    }
    OggEncodeOptions options;
    options.channels = m.channels;
    options.sampleRate = m.sampleRate;
    options.quality = m.vorbisQuality;
    // Each member number gives its own serial, and the same one on every build: member 5 gets
    // 0x4B4D5605. Renumbering a member therefore changes its Ogg bytes even when the sound is the
    // same.
    options.serial = kOggSerialBase + m.number;
    auto ogg = encodeOgg(samples, options);
    if (!ogg) return Error{"member " + std::to_string(m.number) + ": " + ogg.error()};
    blocks.push_back({std::move(*ogg), m.storedAlways});
    return blocks;
}

} // namespace

Raster flattenPicture(const Raster& rendered, const CastMember& member, std::vector<bool>* seeThrough) {
    Raster flat(rendered.width, rendered.height);
    // Sized to the picture, so a flag shares its index with its pixel; whatever the vector held
    // before is dropped.
    if (seeThrough) seeThrough->assign(rendered.pixels.size(), false);
    for (std::size_t i = 0; i < rendered.pixels.size(); ++i) {
        const std::uint32_t p = rendered.pixels[i];
        // Alpha 7 counts as empty and 8 is already blended. Without keying, an empty pixel falls
        // through to the blend and takes the matte colour.
        if (member.keyed && alphaOf(p) < kSeeThroughBelowAlpha) {
            flat.pixels[i] = 0xFFFFFFFFu;
            if (seeThrough) (*seeThrough)[i] = true;
            continue;
        }
        std::uint32_t rgb = over(p, member.matteColour) & 0xFFFFFFu;
        // White is reserved for empty pixels here. The 565 test is needed as well, because 16 bits
        // hold fewer colours and a shade just short of white can still become 0xFFFF there.
        if (member.keyed && (rgb == 0xFFFFFFu || to565(rgb) == 0xFFFF)) rgb = kNearWhite;
        flat.pixels[i] = 0xFF000000u | rgb;
    }
    return flat;
}

Result<std::vector<BlockToPack>> buildMemberBlocks(const CastMember& member, const std::string& mediaDir) {
    switch (member.kind) {
    case MemberKind::Bitmap:
        return pictureBlocks(member, mediaDir);
    case MemberKind::Text:
        return textBlocks(member);
    case MemberKind::Sound:
        return soundBlocks(member, mediaDir);
    }
    return Error{"unknown member kind"};
}

Result<BuiltMedia> buildMedia(const std::string& mediaDir, std::ostream* log) {
    auto cast = CastList::load(mediaDir + "/cast.list");
    if (!cast) return Error{cast.error()};
    std::vector<BlockToPack> blocks;
    for (const CastMember& m : cast->members()) {
        auto memberBlocks = buildMemberBlocks(m, mediaDir);
        if (!memberBlocks) return Error{"member " + std::to_string(m.number) + ": " + memberBlocks.error()};
        if (log)
            *log << "  member " << m.number << " " << nameAsUtf8(m.name) << ": " << memberBlocks->size()
                 << (memberBlocks->size() == 1 ? " block\n" : " blocks\n");
        // Blocks keep cast-list order, and those of one member stay next to each other.
        for (auto& b : *memberBlocks)
            blocks.push_back(std::move(b));
    }
    auto container = writeContainer(blocks);
    if (!container) return Error{container.error()};
    // The cast and container are moved into the result first, so the table has to be written from
    // out; the local ones no longer hold their contents.
    BuiltMedia out{std::move(*cast), std::move(*container), {}};
    out.tableHeader = writeMediaTable(out.cast, out.container);
    return out;
}

} // namespace kestrel::kmvtool
