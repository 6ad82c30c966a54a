/*
 * Implements three read-only views of a container, which share one path: load the file with its
 * optional cast list, walk the blocks, ask which member owns each, and work on the unpacked bytes.
 * Listing carries on past blocks that do not decode, checking stops at the first fault, and
 * extraction writes the bytes without decoding them. Wrong usage returns 2, other failures return
 * 1, and success returns 0. Errors go to err and results to out.
 */
#include "tools/kmvtool/InspectionCommands.h"

#include "platform/FileOpening.h"
#include "tools/kmvtool/BlockInspector.h"
#include "tools/kmvtool/Files.h"

#include <filesystem>

namespace kestrel::kmvtool {
namespace {

// Text longer than the column is returned uncut, so a wide value shifts the rest of the row
// instead of losing characters.
std::string padLeft(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string padRight(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string extensionOf(ContentKind kind) {
    switch (kind) {
    case ContentKind::Bmp:
        return ".bmp";
    case ContentKind::Jpeg:
        return ".jpg";
    case ContentKind::Wav:
        return ".wav";
    case ContentKind::Ogg:
        return ".ogg";
    }
    // Reached only by a value outside the enumeration, as the switch covers the four named kinds.
    return ".bin";
}

// Zero-padding keeps file names in numeric order when sorted as text: 7 becomes 007, while 1234
// stays as it is.
std::string threeDigits(std::size_t n) {
    std::string digits = std::to_string(n);
    return digits.size() >= 3 ? digits : std::string(3 - digits.size(), '0') + digits;
}

} // namespace

int runList(const Options& o, std::ostream& out, std::ostream& err, const std::string& mediaDir) {
    // The comma operator prints the message first and then makes 2 the returned value.
    if (o.positional.size() != 1) return err << "kmvtool list: expected one FILE\n", 2;
    auto l = loadContainer("list", o.positional[0], o, mediaDir, err);
    if (!l) return 1;
    out << o.positional[0] << ": " << l->container.blocks.size() << " blocks, " << l->file.size() << " bytes\n";
    out << "member  name (hex)              name          kind     offset    packed  unpacked  picture\n";
    for (std::size_t i = 0; i < l->container.blocks.size(); ++i) {
        const ContainerBlock& b = l->container.blocks[i];
        const ExpectedBlock* expected = nullptr;
        // Without an owner m is null, and expected is then left unread; the row shows "?" for the
        // number and "-" for both names.
        const CastMember* m = ownerOf(*l, i, &expected);
        // A failed decode does not end the listing: the kind then comes from the first-bytes
        // content type, and the error text fills the picture column.
        auto summary = inspectBlock(Container::blockBytes(l->file, b), b.content);
        std::string number = m ? std::to_string(m->number) + (expected->isMask ? "m" : "") : "?";
        std::string hex = m ? (m->name.empty() ? "-" : nameAsHex(m->name)) : "-";
        std::string utf8 = m ? (m->name.empty() ? "-" : nameAsUtf8(m->name)) : "-";
        std::string kind =
            summary ? std::string(blockKindName(summary->kind)) : std::string(contentKindName(b.content));
        std::string picture;
        if (summary && isPicture(summary->kind))
            picture = summary->describe();
        else if (summary)
            picture = summary->describe();
        else
            picture = "does not decode: " + summary.error();
        // Pad the UTF-8 name by its characters, not its bytes.
        std::size_t chars = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx, so only the first byte of each
        // character is counted.
        for (char c : utf8)
            chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        // A three-byte character leaves two surplus bytes, and half of that is its one extra
        // column. Two such characters take 6 bytes: chars is 2, wide is 4, the width is 2 + 2 = 4,
        // and 10 blanks fill the column to 14. A name that is 14 or wider gets a single blank.
        const std::size_t wide = utf8.size() - chars; // CJK characters take two columns
        out << padLeft(number, 6) << "  " << padRight(hex, 24) << utf8
            << std::string(chars + wide / 2 < 14 ? 14 - chars - wide / 2 : 1, ' ') << padRight(kind, 7)
            << padLeft(std::to_string(b.offset), 8) << padLeft(std::to_string(b.packedSize), 10)
            << padLeft(std::to_string(b.unpackedSize), 10) << "  " << picture << "\n";
    }
    return 0;
}

int runCheck(const Options& o, std::ostream& out, std::ostream& err, const std::string& mediaDir) {
    if (o.positional.size() != 1) return err << "kmvtool check: expected one FILE\n", 2;
    const std::string& path = o.positional[0];
    auto l = loadContainer("check", path, o, mediaDir, err);
    if (!l) return 1;
    // Tested before the blocks, so a checksum mismatch is reported ahead of any fault inside a
    // block.
    if (!l->container.checksumMatches) {
        err << "kmvtool check: " << path << ": the trailer word does not match the blocks' checksum\n";
        return 1;
    }
    for (std::size_t i = 0; i < l->container.blocks.size(); ++i) {
        const ContainerBlock& b = l->container.blocks[i];
        auto summary = inspectBlock(Container::blockBytes(l->file, b), b.content);
        if (!summary) {
            err << "kmvtool check: " << path << ": block " << i + 1 << " at offset " << b.offset << ": "
                << summary.error() << "\n";
            return 1;
        }
        const ExpectedBlock* expected = nullptr;
        const CastMember* m = ownerOf(*l, i, &expected);
        // With a cast list, each block needs an owner, so surplus blocks are caught here at the
        // first one. Without a list m may be null, and the comparisons with a member below are
        // skipped.
        if (l->cast && !m) {
            err << "kmvtool check: " << path << ": block " << i + 1 << " at offset " << b.offset
                << " is more than the cast list's " << l->expected.size() << " blocks\n";
            return 1;
        }
        if (m) {
            if (auto s = matchBlock(*summary, *m, *expected); !s) {
                err << "kmvtool check: " << path << ": block " << i + 1 << " at offset " << b.offset << ": "
                    << s.error() << "\n";
                return 1;
            }
            // A JPEG must be stored even when its member does not ask for it; the expected kind
            // alone decides that.
            const bool mustStore = m->storedAlways || expected->kind == BlockKind::Jpeg;
            if (mustStore && b.compressed) {
                err << "kmvtool check: " << path << ": member " << m->number << " must be stored, it is compressed\n";
                return 1;
            }
        }
    }
    // Catches a container that ends early: with 12 expected blocks and 10 present, all 10 can pass
    // the loop and only the totals differ.
    if (l->cast && l->container.blocks.size() != l->expected.size()) {
        err << "kmvtool check: " << path << ": " << l->container.blocks.size() << " blocks, the cast list has "
            << l->expected.size() << "\n";
        return 1;
    }
    out << path << ": OK, " << l->container.blocks.size() << " blocks, " << l->file.size() << " bytes\n";
    return 0;
}

int runExtract(const Options& o, std::ostream& out, std::ostream& err, const std::string& mediaDir) {
    if (o.positional.size() != 2) return err << "kmvtool extract: expected FILE and DIR\n", 2;
    auto l = loadContainer("extract", o.positional[0], o, mediaDir, err);
    if (!l) return 1;
    const std::string& dir = o.positional[1];
    std::error_code ec;
    // A directory that already exists is not an error here, so extracting again into the same
    // place works.
    std::filesystem::create_directories(platform::pathFromUtf8(dir), ec);
    if (ec) return err << "kmvtool extract: cannot make " << dir << ": " << ec.message() << "\n", 1;
    for (std::size_t i = 0; i < l->container.blocks.size(); ++i) {
        const ContainerBlock& b = l->container.blocks[i];
        const ExpectedBlock* expected = nullptr;
        const CastMember* m = ownerOf(*l, i, &expected);
        // The mask of member 7 becomes 007-mask, and a first block without an owner becomes
        // block-001, counted from one as in the check messages.
        std::string name = m ? threeDigits(static_cast<std::size_t>(m->number)) + (expected->isMask ? "-mask" : "")
                             : "block-" + threeDigits(i + 1);
        const auto bytes = Container::blockBytes(l->file, b);
        const std::string path =
            platform::utf8Path(platform::pathFromUtf8(dir) / platform::pathFromUtf8(name + extensionOf(b.content)));
        // These are the unpacked bytes, so a compressed bitmap comes out as an ordinary .bmp file.
        // Files written before a failure stay in the directory.
        if (auto s = writeFileIfChanged(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end())); !s)
            return err << "kmvtool extract: " << s.error() << "\n", 1;
    }
    out << "extracted " << l->container.blocks.size() << " blocks to " << dir << "\n";
    return 0;
}

} // namespace kestrel::kmvtool
