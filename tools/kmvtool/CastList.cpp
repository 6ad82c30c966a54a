/*
 * Reads the cast list, a text with one member per line, into a checked and ordered list, and
 * derives from it the blocks a container should hold. CastList::load reads the file and passes it
 * to parse, which hands each line to parseMember; the first bad line ends the parse with its
 * number in the message. Members are stored in ascending order, and expectedBlocks follows that
 * order. The name functions at the end make the raw name bytes printable.
 */
#include "tools/kmvtool/CastList.h"

#include "platform/FileOpening.h"
#include "tools/kmvtool/KeyValueLine.h"

#include <fstream>
#include <sstream>

#ifdef _WIN32
#include "platform/windows/WideText.h"

#include <windows.h>
#else
#include <iconv.h>
#endif

namespace kestrel::kmvtool {
namespace {

struct BlockKindName {
    BlockKind kind;
    std::string_view name;
};
// One table serves both directions: parseMember looks up the kind by name, blockKindName the name
// by kind.
constexpr BlockKindName kBlockKinds[] = {
    {BlockKind::Bmp565, "bmp565"}, {BlockKind::Bmp8, "bmp8"},   {BlockKind::Bmp32, "bmp32"}, {BlockKind::Jpeg, "jpeg"},
    {BlockKind::Mask1, "mask1"},   {BlockKind::Grey8, "grey8"}, {BlockKind::Wav, "wav"},     {BlockKind::Ogg, "ogg"},
};

// Reads "240x239" as width 240 and height 239, each from 1 to 4096. The outputs are set only when
// everything fits.
bool parseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    long a = 0, b = 0;
    if (x == std::string::npos || !parseInt(text.substr(0, x), a) || !parseInt(text.substr(x + 1), b)) return false;
    if (a < 1 || b < 1 || a > 4096 || b > 4096) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool parsePoint(const std::string& text, int& x, int& y) {
    const auto comma = text.find(',');
    long a = 0, b = 0;
    if (comma == std::string::npos || !parseInt(text.substr(0, comma), a) || !parseInt(text.substr(comma + 1), b))
        return false;
    x = static_cast<int>(a);
    y = static_cast<int>(b);
    return true;
}

bool parseColour(const std::string& text, std::uint32_t& out) {
    std::string bytes;
    // Six hex digits are exactly three bytes, so the indexes below are in range. "FF8000" gives
    // 0xFF8000.
    if (text.size() != 6 || !parseHexBytes(text, bytes)) return false;
    out = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) << 16 |
          static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 | static_cast<unsigned char>(bytes[2]);
    return true;
}

// A missing key counts as 0; anything other than 0 or 1 fails and leaves out untouched.
bool parseFlag(const KeyValueLine& line, std::string_view key, bool& out) {
    const std::string v = line.get(key, "0");
    if (v != "0" && v != "1") return false;
    out = v == "1";
    return true;
}

Error lineError(int line, const std::string& what) {
    return Error{"cast list line " + std::to_string(line) + ": " + what};
}

// The kind decides which keys are required. Number, name, block, pack and source are read for
// every member; then sounds and texts return early, and the rest of the function applies to
// bitmaps only.
Result<CastMember> parseMember(const KeyValueLine& line, int lineNumber) {
    CastMember m;
    m.line = lineNumber;
    if (line.command() == "bitmap")
        m.kind = MemberKind::Bitmap;
    else if (line.command() == "text")
        m.kind = MemberKind::Text;
    else if (line.command() == "sound")
        m.kind = MemberKind::Sound;
    else
        return lineError(lineNumber, "unknown member kind \"" + line.command() + "\"");

    long number = 0;
    if (line.words().size() != 1 || !parseInt(line.words()[0], number) || number < 1 || number > 32767)
        return lineError(lineNumber, "expected one member number");
    m.number = static_cast<int>(number);

    // A dash, also the default, leaves the name empty. Other names are given as hex so that bytes
    // of any encoding fit in the text.
    const std::string name = line.get("name", "-");
    if (name != "-" && !parseHexBytes(name, m.name)) return lineError(lineNumber, "name must be hex bytes or -");

    const std::string block = line.get("block");
    bool knownBlock = false;
    for (const auto& k : kBlockKinds)
        if (k.name == block) {
            m.block = k.kind;
            knownBlock = true;
        }
    // Mask1 is in the table so that it can be printed, but a line may not ask for it:
    // expectedBlocks adds masks by itself.
    if (!knownBlock || m.block == BlockKind::Mask1)
        return lineError(lineNumber, "unknown block kind \"" + block + "\"");
    const std::string pack = line.get("pack", "best");
    if (pack != "best" && pack != "stored") return lineError(lineNumber, "pack must be best or stored");
    m.storedAlways = pack == "stored";
    m.source = line.get("source");

    if (m.kind == MemberKind::Sound) {
        if (m.block != BlockKind::Wav && m.block != BlockKind::Ogg)
            return lineError(lineNumber, "a sound's block is wav or ogg");
        long channels = 0, rate = 0;
        double quality = 0.3;
        if (!parseInt(line.get("channels", "1"), channels) || channels < 1 || channels > 2)
            return lineError(lineNumber, "channels must be 1 or 2");
        // The rate has no usable default and must be given, while channels and quality may be left
        // out.
        if (!parseInt(line.get("rate"), rate) || rate < 4000 || rate > 96000)
            return lineError(lineNumber, "rate must be a sample rate in Hz");
        if (!parseDouble(line.get("quality", "0.3"), quality) || quality < -0.1 || quality > 1.0)
            return lineError(lineNumber, "quality must lie in -0.1 .. 1");
        if (m.block == BlockKind::Wav && channels != 1) return lineError(lineNumber, "WAV sounds are mono");
        m.channels = static_cast<int>(channels);
        m.sampleRate = rate;
        m.vorbisQuality = static_cast<float>(quality);
        if (m.source.empty()) return lineError(lineNumber, "a sound needs source=RECIPE");
        return m;
    }

    if (!parseSize(line.get("size"), m.width, m.height)) return lineError(lineNumber, "size must be WxH");
    // A text is stored as 8-bit grey, so its depth is fixed here and not read from the line. Its
    // two colours are kept separately in the member.
    if (m.kind == MemberKind::Text) {
        if (m.block != BlockKind::Grey8) return lineError(lineNumber, "a text's block is grey8");
        m.depth = 8;
        if (!parseColour(line.get("color"), m.colour) || !parseColour(line.get("bg"), m.bgColour))
            return lineError(lineNumber, "color and bg must be RRGGBB");
        m.text = line.get("text");
        if (m.text.empty()) return lineError(lineNumber, "a text needs text=...");
        m.font = line.get("font", m.font);
        long px = 0;
        // The default 0 lies below the minimum of 4, so leaving out px is an error.
        if (!parseInt(line.get("px", "0"), px) || px < 4 || px > 200)
            return lineError(lineNumber, "px must be the largest pixel size to try");
        m.maxPixelSize = static_cast<int>(px);
        return m;
    }

    long depth = 0, quality = 88;
    if (!parseInt(line.get("depth"), depth)) return lineError(lineNumber, "depth missing");
    m.depth = static_cast<int>(depth);
    if (!parsePoint(line.get("reg"), m.regX, m.regY)) return lineError(lineNumber, "reg must be X,Y");
    if (!parseFlag(line, "alpha", m.useAlpha) || !parseFlag(line, "decoder", m.useImageDecoder) ||
        !parseFlag(line, "keyed", m.keyed) || !parseFlag(line, "dither", m.dither))
        return lineError(lineNumber, "alpha, decoder, keyed and dither are 0 or 1");
    // matte is optional, but once given it must be a valid colour.
    if (line.has("matte") && !parseColour(line.get("matte"), m.matteColour))
        return lineError(lineNumber, "matte must be RRGGBB");
    if (!parseInt(line.get("quality", "88"), quality) || quality < 10 || quality > 100)
        return lineError(lineNumber, "quality must lie in 10 .. 100");
    m.jpegQuality = static_cast<int>(quality);
    // Each bitmap format goes with one depth. A JPEG member is listed as 16, although inspectBlock
    // reports 24 for the file itself, and matchBlock skips that comparison.
    const bool depthFits = (m.block == BlockKind::Bmp565 && depth == 16) ||
                           (m.block == BlockKind::Bmp8 && depth == 8) || (m.block == BlockKind::Bmp32 && depth == 32) ||
                           (m.block == BlockKind::Jpeg && depth == 16);
    if (!depthFits || m.block == BlockKind::Grey8 || m.block == BlockKind::Wav || m.block == BlockKind::Ogg)
        return lineError(lineNumber, "block " + std::string(blockKindName(m.block)) + " does not hold depth " +
                                         std::to_string(depth));
    if (m.block == BlockKind::Jpeg && !m.useImageDecoder) return lineError(lineNumber, "a JPEG needs decoder=1");
    if (m.source.empty()) return lineError(lineNumber, "a bitmap needs source=SVG");
    return m;
}

} // namespace

std::string_view blockKindName(BlockKind kind) {
    for (const auto& k : kBlockKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

std::string_view memberKindName(MemberKind kind) {
    switch (kind) {
    case MemberKind::Bitmap:
        return "bitmap";
    case MemberKind::Text:
        return "text";
    case MemberKind::Sound:
        return "sound";
    }
    return "?";
}

// Everything but the two sound formats counts as a picture, masks included.
bool isPicture(BlockKind kind) { return kind != BlockKind::Wav && kind != BlockKind::Ogg; }

Result<CastList> CastList::parse(std::string_view text) {
    CastList list;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a line break. start then moves past the end of the text and the
        // loop stops.
        if (end == std::string_view::npos) end = text.size();
        ++lineNumber;
        auto line = KeyValueLine::parse(text.substr(start, end - start));
        start = end + 1;
        if (!line) return lineError(lineNumber, line.error());
        // Lines without a command are skipped after being counted, so later messages still give
        // the right line number.
        if (line->command().empty()) continue;
        auto member = parseMember(*line, lineNumber);
        if (!member) return Error{member.error()};
        // Equal numbers fail as well, which rules out duplicate members.
        if (!list.members_.empty() && member->number <= list.members_.back().number)
            return lineError(lineNumber, "member " + std::to_string(member->number) + " is out of ascending order");
        list.members_.push_back(std::move(*member));
    }
    if (list.members_.empty()) return Error{"cast list: no members"};
    return list;
}

Result<CastList> CastList::load(const std::string& path) {
    // Binary mode keeps the bytes as they are in the file, without line-end translation.
    std::ifstream in(platform::pathFromUtf8(path), std::ios::binary);
    if (!in) return Error{"cannot read the cast list " + path};
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

// The pointer leads into the list's own storage and is valid only while the list exists unchanged.
// It is null when no member has the number.
const CastMember* CastList::find(int number) const {
    for (const auto& m : members_)
        if (m.number == number) return &m;
    return nullptr;
}

// Lists the blocks in member order, each with the index of its member. A JPEG contributes two, the
// picture and right after it the mask: a bmp8 member followed by a jpeg member gives Bmp8 for
// index 0, then Jpeg and Mask1 for index 1.
std::vector<ExpectedBlock> CastList::expectedBlocks() const {
    std::vector<ExpectedBlock> blocks;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        blocks.push_back({i, members_[i].block, false});
        if (members_[i].block == BlockKind::Jpeg) blocks.push_back({i, BlockKind::Mask1, true});
    }
    return blocks;
}

// ASCII names, the empty one included, are returned unchanged. Others are converted from code page
// 950, and a name that cannot be converted falls back to its hex form, so the caller always gets
// something to print.
std::string nameAsUtf8(std::string_view nameBytes) {
    bool ascii = true;
    for (char c : nameBytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(nameBytes);
#ifdef _WIN32
    // Big5 is the system's code page 950.
    const int length = static_cast<int>(nameBytes.size());
    // The first call has no output buffer and only returns the length needed. The flag makes
    // invalid bytes fail instead of being replaced.
    const int wideLength = MultiByteToWideChar(950, MB_ERR_INVALID_CHARS, nameBytes.data(), length, nullptr, 0);
    if (wideLength <= 0) return nameAsHex(nameBytes);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(950, MB_ERR_INVALID_CHARS, nameBytes.data(), length, wide.data(), wideLength);
    return platform::windows::narrow(wide);
#else
    iconv_t cd = iconv_open("UTF-8", "CP950");
    if (cd == reinterpret_cast<iconv_t>(-1)) return nameAsHex(nameBytes);
    // iconv takes a pointer to non-const input and moves it along, so it works on a copy.
    std::string in(nameBytes);
    // Four bytes of room for each input byte is ample, as no UTF-8 character is longer than four
    // bytes.
    std::string out(in.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return nameAsHex(nameBytes);
    // outLeft is the unused room, so this cuts the buffer to the bytes written.
    out.resize(out.size() - outLeft);
    return out;
#endif
}

std::string nameAsHex(std::string_view nameBytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : nameBytes) {
        // char may be signed. Without the cast a byte such as 0xA4 could turn negative and index
        // outside the digits; with it the result is "A4".
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

} // namespace kestrel::kmvtool
