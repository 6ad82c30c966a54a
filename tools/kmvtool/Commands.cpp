#include "tools/kmvtool/Commands.h"

#include "tools/kmvtool/BlockInspector.h"
#include "tools/kmvtool/BmpReader.h"
#include "tools/kmvtool/CastList.h"
#include "tools/kmvtool/ContactSheet.h"
#include "tools/kmvtool/ContainerReader.h"
#include "tools/kmvtool/JpegCodec.h"
#include "tools/kmvtool/MediaBuilder.h"
#include "tools/kmvtool/ProbeRunner.h"
#include "tools/kmvtool/SvgRenderer.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#ifndef KMVTOOL_VERSION
#define KMVTOOL_VERSION "unknown"
#endif

namespace kestrel::kmvtool {
namespace {

// Laid out as it is printed, one line of the text a line of the source.
// clang-format off
constexpr const char* kUsage =
    "usage: kmvtool COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  build [--media DIR] [--out FILE] [--header FILE] [--quiet]\n"
    "        draw, render and synthesise every member listed in DIR/cast.list\n"
    "        (default DIR: media) and write the container (default MyMovie.kmv)\n"
    "        and the member table (default GameMediaTable.h)\n"
    "  list FILE [--cast LIST]\n"
    "        one line per block: member, name, kind, offset, sizes, picture size\n"
    "  check FILE [--cast LIST]\n"
    "        magic, trailer word, every block inflates and decodes as the cast\n"
    "        list says; exit 1 with a message otherwise\n"
    "  extract FILE DIR [--cast LIST]\n"
    "        every block as a file (.bmp, .jpg, .wav, .ogg) in DIR\n"
    "  sheet FILE OUT.png [--cast LIST] [--scale N]\n"
    "        every picture on one labelled contact sheet\n"
    "  probe FILE\n"
    "        load one picture (BMP, JPEG, PNG, GIF) or sound (WAV, Ogg Vorbis),\n"
    "        told by its first bytes, with the player's readers; one line: its\n"
    "        size and depth, or its format, frames and length in the device\n"
    "        format; exit 1 if it fails\n"
    "  icon SVG OUT.png --size N\n"
    "        one picture drawn N x N pixels, centred, its shape kept, the rest\n"
    "        transparent (the desktop icons)\n"
    "  --help       this text\n"
    "  --version    the tool's version\n"
    "\n"
    "Without --cast the cast list media/cast.list is used when the current folder\n"
    "has one (the source tree's root does); without one, blocks are shown by\n"
    "position only.\n";
// clang-format on

constexpr std::uintmax_t kMaxContainerBytes = 0xFFFFFFFFu;

struct Options {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> named;
    std::vector<std::string> flags;
    std::string bad;

    std::string get(const std::string& key, const std::string& fallback = {}) const {
        for (const auto& [k, v] : named)
            if (k == key) return v;
        return fallback;
    }
    bool has(const std::string& key) const {
        for (const auto& [k, v] : named)
            if (k == key) return true;
        for (const auto& f : flags)
            if (f == key) return true;
        return false;
    }
};

Options parseOptions(const std::vector<std::string>& args, std::size_t from, const std::vector<std::string>& valued,
                     const std::vector<std::string>& switches) {
    Options o;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            o.positional.push_back(a);
            continue;
        }
        bool known = false;
        for (const auto& v : valued)
            if (a == v) {
                if (i + 1 >= args.size()) {
                    o.bad = a + " needs a value";
                    return o;
                }
                o.named.emplace_back(a, args[++i]);
                known = true;
            }
        for (const auto& s : switches)
            if (a == s) o.flags.push_back(a), known = true;
        if (!known) {
            o.bad = "unknown option " + a;
            return o;
        }
    }
    return o;
}

Result<std::vector<std::uint8_t>> readFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Error{"no such file"};
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return Error{"cannot read its size"};
    if (size > kMaxContainerBytes) return Error{"larger than 4 GiB"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot be opened"};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) return Error{"cannot be read"};
    return bytes;
}

// The cast list to label blocks with: --cast, else the media folder's when present.
Result<std::optional<CastList>> castFor(const Options& o, const std::string& defaultMediaDir) {
    std::string path = o.get("--cast");
    if (path.empty()) {
        path = defaultMediaDir + "/cast.list";
        std::error_code ec;
        if (defaultMediaDir.empty() || !std::filesystem::exists(path, ec)) return std::optional<CastList>{};
    }
    auto cast = CastList::load(path);
    if (!cast) return Error{cast.error()};
    return std::optional<CastList>(std::move(*cast));
}

// A loaded container with its cast list, or the exit code after a message.
struct Loaded {
    std::vector<std::uint8_t> file;
    Container container;
    std::optional<CastList> cast;
    std::vector<ExpectedBlock> expected;
};

std::optional<Loaded> load(const std::string& command, const std::string& path, const Options& o,
                           const std::string& defaultMediaDir, std::ostream& err) {
    auto file = readFile(path);
    if (!file) {
        err << "kmvtool " << command << ": " << path << ": " << file.error() << "\n";
        return std::nullopt;
    }
    auto container = readContainer(*file);
    if (!container) {
        err << "kmvtool " << command << ": " << path << ": " << container.error() << "\n";
        return std::nullopt;
    }
    auto cast = castFor(o, defaultMediaDir);
    if (!cast) {
        err << "kmvtool " << command << ": " << cast.error() << "\n";
        return std::nullopt;
    }
    Loaded l{std::move(*file), std::move(*container), std::move(*cast), {}};
    if (l.cast) l.expected = l.cast->expectedBlocks();
    return l;
}

const CastMember* ownerOf(const Loaded& l, std::size_t block, const ExpectedBlock** expected) {
    if (!l.cast || block >= l.expected.size()) return nullptr;
    *expected = &l.expected[block];
    return &l.cast->members()[l.expected[block].member];
}

std::string padLeft(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string padRight(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

int runList(const Options& o, std::ostream& out, std::ostream& err, const std::string& mediaDir) {
    if (o.positional.size() != 1) return err << "kmvtool list: expected one FILE\n", 2;
    auto l = load("list", o.positional[0], o, mediaDir, err);
    if (!l) return 1;
    out << o.positional[0] << ": " << l->container.blocks.size() << " blocks, " << l->file.size() << " bytes\n";
    out << "member  name (hex)              name          kind     offset    packed  unpacked  picture\n";
    for (std::size_t i = 0; i < l->container.blocks.size(); ++i) {
        const ContainerBlock& b = l->container.blocks[i];
        const ExpectedBlock* expected = nullptr;
        const CastMember* m = ownerOf(*l, i, &expected);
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
        for (char c : utf8)
            chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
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
    auto l = load("check", path, o, mediaDir, err);
    if (!l) return 1;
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
            const bool mustStore = m->storedAlways || expected->kind == BlockKind::Jpeg;
            if (mustStore && b.compressed) {
                err << "kmvtool check: " << path << ": member " << m->number << " must be stored, it is compressed\n";
                return 1;
            }
        }
    }
    if (l->cast && l->container.blocks.size() != l->expected.size()) {
        err << "kmvtool check: " << path << ": " << l->container.blocks.size() << " blocks, the cast list has "
            << l->expected.size() << "\n";
        return 1;
    }
    out << path << ": OK, " << l->container.blocks.size() << " blocks, " << l->file.size() << " bytes\n";
    return 0;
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
    return ".bin";
}

std::string threeDigits(std::size_t n) {
    std::string digits = std::to_string(n);
    return digits.size() >= 3 ? digits : std::string(3 - digits.size(), '0') + digits;
}

int runExtract(const Options& o, std::ostream& out, std::ostream& err, const std::string& mediaDir) {
    if (o.positional.size() != 2) return err << "kmvtool extract: expected FILE and DIR\n", 2;
    auto l = load("extract", o.positional[0], o, mediaDir, err);
    if (!l) return 1;
    const std::filesystem::path dir = o.positional[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return err << "kmvtool extract: cannot make " << dir.string() << ": " << ec.message() << "\n", 1;
    for (std::size_t i = 0; i < l->container.blocks.size(); ++i) {
        const ContainerBlock& b = l->container.blocks[i];
        const ExpectedBlock* expected = nullptr;
        const CastMember* m = ownerOf(*l, i, &expected);
        std::string name = m ? threeDigits(static_cast<std::size_t>(m->number)) + (expected->isMask ? "-mask" : "")
                             : "block-" + threeDigits(i + 1);
        const auto bytes = Container::blockBytes(l->file, b);
        const std::string path = (dir / (name + extensionOf(b.content))).string();
        if (auto s = writeFileIfChanged(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end())); !s)
            return err << "kmvtool extract: " << s.error() << "\n", 1;
    }
    out << "extracted " << l->container.blocks.size() << " blocks to " << dir.string() << "\n";
    return 0;
}

int runSheet(const Options& o, std::ostream& out, std::ostream& err, const std::string& mediaDir) {
    if (o.positional.size() != 2) return err << "kmvtool sheet: expected FILE and OUT.png\n", 2;
    long scale = 1;
    const std::string scaleText = o.get("--scale", "1");
    if (scaleText.size() != 1 || scaleText[0] < '1' || scaleText[0] > '4')
        return err << "kmvtool sheet: --scale is 1 to 4\n", 2;
    scale = scaleText[0] - '0';
    auto l = load("sheet", o.positional[0], o, mediaDir, err);
    if (!l) return 1;
    std::vector<SheetEntry> entries;
    for (std::size_t i = 0; i < l->container.blocks.size(); ++i) {
        const ContainerBlock& b = l->container.blocks[i];
        if (b.content != ContentKind::Bmp && b.content != ContentKind::Jpeg) continue;
        const ExpectedBlock* expected = nullptr;
        const CastMember* m = ownerOf(*l, i, &expected);
        if (m && expected->isMask) continue;
        const auto bytes = Container::blockBytes(l->file, b);
        auto picture = b.content == ContentKind::Bmp ? decodeBmp(bytes) : decodeJpeg(bytes);
        if (!picture) return err << "kmvtool sheet: block " << i + 1 << ": " << picture.error() << "\n", 1;
        SheetEntry e;
        bool ascii = true;
        if (m)
            for (char c : m->name)
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        e.title = m ? "#" + std::to_string(m->number) + " " + (ascii ? m->name : nameAsHex(m->name))
                    : "block " + std::to_string(i + 1);
        auto summary = inspectBlock(bytes, b.content);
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
    if (bad != std::errc() || end != sizeText.data() + sizeText.size() || size < 1 || size > 1024)
        return err << "kmvtool icon: --size is 1 to 1024\n", 2;
    // The document keeps its proportions and is centred in the square.
    auto drawn = renderSvg(o.positional[0], size, size);
    if (!drawn) return err << "kmvtool icon: " << drawn.error() << "\n", 1;
    if (auto s = writePng(*drawn, o.positional[1]); !s) return err << "kmvtool icon: " << s.error() << "\n", 1;
    out << "drew " << o.positional[0] << " on " << o.positional[1] << "\n";
    return 0;
}

int runBuild(const Options& o, std::ostream& out, std::ostream& err, const std::string& mediaDir) {
    if (!o.positional.empty()) return err << "kmvtool build: unexpected " << o.positional[0] << "\n", 2;
    const std::string media = o.get("--media", mediaDir);
    const std::string container = o.get("--out", "MyMovie.kmv");
    const std::string header = o.get("--header", "GameMediaTable.h");
    if (media.empty()) return err << "kmvtool build: no media folder (use --media DIR)\n", 2;
    auto built = buildMedia(media, o.has("--quiet") ? nullptr : &out);
    if (!built) return err << "kmvtool build: " << built.error() << "\n", 1;
    if (auto s = writeFileIfChanged(container, built->container.bytes); !s)
        return err << "kmvtool build: " << s.error() << "\n", 1;
    const std::vector<std::uint8_t> headerBytes(built->tableHeader.begin(), built->tableHeader.end());
    if (auto s = writeFileIfChanged(header, headerBytes); !s) return err << "kmvtool build: " << s.error() << "\n", 1;
    out << "kmvtool build: " << container << ", " << built->container.bytes.size() << " bytes, "
        << built->container.extents.size() << " blocks; " << header << "\n";
    return 0;
}

} // namespace

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const std::string& defaultMediaDir) {
    if (args.empty()) return err << kUsage, 2;
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") return out << kUsage, 0;
    if (command == "--version") return out << "kmvtool " << KMVTOOL_VERSION << "\n", 0;
    if (command == "probe") return runProbeProgram({args.begin() + 1, args.end()}, out, err);
    struct Entry {
        const char* name;
        int (*run)(const Options&, std::ostream&, std::ostream&, const std::string&);
        std::vector<std::string> valued;
        std::vector<std::string> switches;
    };
    const Entry entries[] = {
        {"build", runBuild, {"--media", "--out", "--header"}, {"--quiet"}},
        {"list", runList, {"--cast"}, {}},
        {"check", runCheck, {"--cast"}, {}},
        {"extract", runExtract, {"--cast"}, {}},
        {"sheet", runSheet, {"--cast", "--scale"}, {}},
        {"icon", runIcon, {"--size"}, {}},
    };
    for (const auto& e : entries) {
        if (command != e.name) continue;
        const Options o = parseOptions(args, 1, e.valued, e.switches);
        if (!o.bad.empty()) return err << "kmvtool " << command << ": " << o.bad << "\n", 2;
        return e.run(o, out, err, defaultMediaDir);
    }
    err << "kmvtool: unknown command \"" << command << "\"\n\n" << kUsage;
    return 2;
}

} // namespace kestrel::kmvtool
