#pragma once
// The game's cast list (media/cast.list): every picture and sound member with
// its number, name bytes, kind, size, depth, registration point, flags, block
// kind and source. The container and the generated member table both come
// from it.
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::kmvtool {

enum class MemberKind { Bitmap, Text, Sound };

enum class BlockKind {
    Bmp565, // 16-bit 5-6-5 BMP with BI_BITFIELDS
    Bmp8,   // 8-bit BMP with a palette
    Bmp32,  // 32-bit BMP with alpha
    Jpeg,   // JPEG picture, followed by its mask block
    Mask1,  // 1-bit BMP mask after a JPEG
    Grey8,  // 8-bit grey BMP, black text on white
    Wav,    // 8-bit PCM WAV
    Ogg,    // Ogg Vorbis
};

std::string_view blockKindName(BlockKind kind);
std::string_view memberKindName(MemberKind kind);
bool isPicture(BlockKind kind);

struct CastMember {
    int line = 0; // in the cast list, for messages
    MemberKind kind = MemberKind::Bitmap;
    int number = 0;
    std::string name; // raw bytes, Big5 where not ASCII
    BlockKind block = BlockKind::Bmp565;
    bool storedAlways = false; // never compressed (pack=stored)
    std::string source;        // SVG or recipe, relative to the media folder

    // Bitmaps and texts.
    int width = 0;
    int height = 0;
    int depth = 0;
    int regX = 0;
    int regY = 0;
    bool useAlpha = false;
    bool useImageDecoder = false;
    // Pictures drawn with the white-is-transparent ink: exact white where the
    // SVG leaves the picture empty, edges blended over matteColour.
    bool keyed = false;
    std::uint32_t matteColour = 0x000000;
    bool dither = false;
    int jpegQuality = 88;

    // Texts.
    std::uint32_t colour = 0;
    std::uint32_t bgColour = 0xFFFFFF;
    std::string text;
    std::string font = "DejaVuSans-Bold.ttf";
    int maxPixelSize = 0;

    // Sounds.
    int channels = 1;
    long sampleRate = 0;
    float vorbisQuality = 0.3f;
};

// One block of the container as the cast list expects it.
struct ExpectedBlock {
    std::size_t member = 0; // index into CastList::members
    BlockKind kind = BlockKind::Bmp565;
    bool isMask = false;
};

class CastList {
  public:
    static Result<CastList> parse(std::string_view text);
    static Result<CastList> load(const std::string& path);

    const std::vector<CastMember>& members() const { return members_; }
    const CastMember* find(int number) const;
    // The blocks in container order: each member's block, a JPEG's mask after it.
    std::vector<ExpectedBlock> expectedBlocks() const;

  private:
    std::vector<CastMember> members_;
};

// The member name shown to people: the Big5 bytes as UTF-8 (ASCII unchanged).
std::string nameAsUtf8(std::string_view nameBytes);
std::string nameAsHex(std::string_view nameBytes);

} // namespace kestrel::kmvtool
