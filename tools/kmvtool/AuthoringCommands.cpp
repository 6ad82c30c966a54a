/*
 * Each command checks its arguments, does its work through helpers that hand back a value or an
 * error, and ends with one line on out. A bad command line returns 2 and failed work returns 1, in
 * both cases after a message on err; success returns 0. The comma in the return statements does
 * this: the message is streamed first, then the number after the comma becomes the result.
 */
#include "tools/kmvtool/AuthoringCommands.h"

#include "tools/kmvtool/BlockInspector.h"
#include "tools/kmvtool/BmpReader.h"
#include "tools/kmvtool/ContactSheet.h"
#include "tools/kmvtool/Files.h"
#include "tools/kmvtool/IndexedPng.h"
#include "tools/kmvtool/JpegCodec.h"
#include "tools/kmvtool/MediaBuilder.h"
#include "tools/kmvtool/SvgRenderer.h"

#include <charconv>

namespace kestrel::kmvtool {

int runSheet(const Options& o, std::ostream& out, std::ostream& err, const std::string& mediaDir) {
    if (o.positional.size() != 2) return err << "kmvtool sheet: expected FILE and OUT.png\n", 2;
    long scale = 1;
    const std::string scaleText = o.get("--scale", "1");
    // The length test comes first, so an empty text is never indexed and "10" is refused. One
    // digit from '1' to '4' is left, which the subtraction below turns into its value.
    if (scaleText.size() != 1 || scaleText[0] < '1' || scaleText[0] > '4')
        return err << "kmvtool sheet: --scale is 1 to 4\n", 2;
    scale = scaleText[0] - '0';
    auto l = loadContainer("sheet", o.positional[0], o, mediaDir, err);
    if (!l) return 1;
    std::vector<SheetEntry> entries;
    for (std::size_t i = 0; i < l->container.blocks.size(); ++i) {
        const ContainerBlock& b = l->container.blocks[i];
        if (b.content != ContentKind::Bmp && b.content != ContentKind::Jpeg) continue;
        const ExpectedBlock* expected = nullptr;
        const CastMember* m = ownerOf(*l, i, &expected);
        // expected is read only when an owner was found. Masks are BMP blocks too, so without this
        // test they would be drawn as pictures of their own.
        if (m && expected->isMask) continue;
        const auto bytes = Container::blockBytes(l->file, b);
        auto picture = b.content == ContentKind::Bmp ? decodeBmp(bytes) : decodeJpeg(bytes);
        // One picture that does not decode ends the command before the sheet is written.
        if (!picture) return err << "kmvtool sheet: block " << i + 1 << ": " << picture.error() << "\n", 1;
        SheetEntry e;
        bool ascii = true;
        if (m)
            for (char c : m->name)
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        // Members appear as "#12 name", with non-ASCII names in hex. A block without an owner is
        // counted from 1, so index 0 is titled "block 1".
        e.title = m ? "#" + std::to_string(m->number) + " " + (ascii ? m->name : nameAsHex(m->name))
                    : "block " + std::to_string(i + 1);
        auto summary = inspectBlock(bytes, b.content);
        // A failed summary only leaves the detail empty. A 16-bit BMP without the 5-6-5 masks, for
        // example, is drawn by decodeBmp but refused by inspectBlock.
        e.detail = summary ? summary->describe() + " " + std::string(blockKindName(summary->kind)) : "";
        e.picture = std::move(*picture);
        entries.push_back(std::move(e));
    }
    if (auto s = writeContactSheet(entries, static_cast<int>(scale), o.positional[1]); !s)
        return err << "kmvtool sheet: " << s.error() << "\n", 1;
    out << "drew " << entries.size() << " pictures on " << o.positional[1] << "\n";
    return 0;
}

int runIcon(const Options& o, std::ostream& out, std::ostream& err, const std::string&) {
    if (o.positional.size() != 2) return err << "kmvtool icon: expected SVG and OUT.png\n", 2;
    int size = 0;
    const std::string sizeText = o.get("--size", "");
    const auto [end, bad] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
    // The end test refuses trailing characters, as in "64px". A missing --size gives an empty
    // text, which from_chars reports as invalid, so the option is required.
    if (bad != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 || size > 1024)
        return err << "kmvtool icon: --size is 1 to 1024\n", 2;
    // The document keeps its proportions and is centred in the square.
    auto drawn = renderSvg(o.positional[0], size, size);
    if (!drawn) return err << "kmvtool icon: " << drawn.error() << "\n", 1;
    // Dithered: the artwork's shading would show bands in 256 flat colours.
    const Status written = o.has("--palette")
                               ? writeIndexedPng(quantizeWithAlpha(*drawn, true), size, size, o.positional[1])
                               : writePng(*drawn, o.positional[1]);
    if (!written) return err << "kmvtool icon: " << written.error() << "\n", 1;
    out << "drew " << o.positional[0] << " on " << o.positional[1] << "\n";
    return 0;
}

int runBuild(const Options& o, std::ostream& out, std::ostream& err, const std::string& mediaDir) {
    if (!o.positional.empty()) return err << "kmvtool build: unexpected " << o.positional[0] << "\n", 2;
    const std::string media = o.get("--media", mediaDir);
    const std::string container = o.get("--out", "MyMovie.kmv");
    const std::string header = o.get("--header", "GameMediaTable.h");
    if (media.empty()) return err << "kmvtool build: no media folder (use --media DIR)\n", 2;
    // Without --quiet the builder receives out as well; the closing summary is printed in both
    // cases.
    auto built = buildMedia(media, o.has("--quiet") ? nullptr : &out);
    if (!built) return err << "kmvtool build: " << built.error() << "\n", 1;
    // Both results are complete in memory before the first write, so a failed build leaves the
    // files alone. The container goes first: if the header then fails, the new container is
    // already in place.
    if (auto s = writeFileIfChanged(container, built->container.bytes); !s)
        return err << "kmvtool build: " << s.error() << "\n", 1;
    const std::vector<std::uint8_t> headerBytes(built->tableHeader.begin(), built->tableHeader.end());
    if (auto s = writeFileIfChanged(header, headerBytes); !s) return err << "kmvtool build: " << s.error() << "\n", 1;
    out << "kmvtool build: " << container << ", " << built->container.bytes.size() << " bytes, "
        << built->container.extents.size() << " blocks; " << header << "\n";
    return 0;
}

} // namespace kestrel::kmvtool
