#pragma once
// Builders and fakes shared by the cast tests: containers, BMP files, JPEG,
// PNG and GIF pictures made from generated pixels, WAV files, a window that
// answers message boxes, and a host that owns a member table and a container.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cast/CastHost.h"
#include "cast/MediaContainer.h"
#include "cast/MemberTable.h"
#include "platform/Clock.h"
#include "platform/PlatformObject.h"
#include "platform/Window.h"
#include "values/String.h"

namespace kestrel::cast::testing {

using Bytes = std::vector<std::uint8_t>;

struct Extent {
    uint32_t offset = 0;
    uint32_t packedSize = 0;
    int32_t unpackedSize = 0;
};

// Magic, blocks back to back (stored, or zlib when asked), trailer word.
class ContainerBuilder {
  public:
    Extent add(const Bytes& block, bool compress);
    // Adds raw bytes as a block with the sizes given (to lie about them).
    Extent addRaw(const Bytes& packed, int32_t unpackedSize);
    Bytes build() const;

  private:
    Bytes blocks_;
};

Bytes zlibCompress(const Bytes& bytes);

// A Windows bitmap file. Pixels are the rows as stored (bottom-up, padded).
struct BmpLayout {
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t coloursUsed = 0;
    // Entries written into the table (0xRRGGBB).
    std::vector<uint32_t> palette;
    // Written after a 40-byte header when compression is 3 (or inside a
    // larger header at the same place).
    std::vector<uint32_t> masks;
    Bytes pixels;
};
Bytes makeBmp(const BmpLayout& layout);
// Row stride of a BMP row.
int32_t bmpStride(int32_t width, int32_t bits);

// Pictures of `width` x `height` whose pixel (x, y) is colourAt(x, y) (0xRRGGBB).
using PixelFunction = uint32_t (*)(int32_t x, int32_t y);
Bytes makeJpeg(int32_t width, int32_t height, PixelFunction colourAt, int quality = 95);
// A four-channel JPEG whose pixel (x, y) has the ink amounts inkAt(x, y)
// (0xCCMMYYKK, 0 none, 255 full). Adobe files store each amount inverted
// (255 - amount) and carry the Adobe marker, as CMYK or as YCCK (the
// inverted amounts of C, M and Y as luma and chroma); plain files store the
// amounts as they are, without the marker.
enum class CmykJpeg { Adobe, AdobeYcck, Plain };
Bytes makeCmykJpeg(int32_t width, int32_t height, PixelFunction inkAt, CmykJpeg kind);
Bytes makePng(int32_t width, int32_t height, PixelFunction colourAt, bool withAlpha = false);
// A GIF with a palette of up to 256 colours; `index` gives the colour index.
Bytes makeGif(int32_t width, int32_t height, const std::vector<uint32_t>& palette, int32_t (*indexAt)(int32_t, int32_t),
              int transparentIndex = -1, bool interlaced = false);

// A GIF of one image whose LZW codes hold no clear code after the first one
// (none at all without `clearFirst`): once the code table is full (4096
// codes) it stays as it is and the codes go on at 12 bits, as encoders that
// defer the clear code write them. The palette has 2^colourBits entries.
// `codesAfterFull`, when given, receives the number of codes sent while the
// table was full. The LZW minimum code size is `lzwBits` (2 to 11), or the
// smallest that holds the colours when 0.
Bytes makeGifWithoutClear(int32_t width, int32_t height, const std::vector<uint32_t>& palette, int colourBits,
                          int32_t (*indexAt)(int32_t, int32_t), bool clearFirst, int* codesAfterFull = nullptr,
                          int lzwBits = 0);

// An 8-bit mono PCM WAV file with `frames` samples.
Bytes makeWav(uint32_t rate, uint32_t frames);

// A window whose message boxes answer as told and are remembered.
class FakeWindow final : public platform::Window {
  public:
    struct Box {
        std::string caption;
        std::string text;
        platform::MessageBoxButtons buttons;
    };
    void postClose() override { ++closeRequests; }
    void invalidate(const platform::PixelRect&) override {}
    platform::MessageBoxAnswer messageBox(std::string_view caption, std::string_view text,
                                          platform::MessageBoxButtons buttons) override {
        boxes.push_back({std::string(caption), std::string(text), buttons});
        return buttons == platform::MessageBoxButtons::Ok ? platform::MessageBoxAnswer::Ok : answer;
    }

    platform::MessageBoxAnswer answer = platform::MessageBoxAnswer::No;
    std::vector<Box> boxes;
    int closeRequests = 0;
};

// A sprite reference (type code 110) naming a channel.
class FakeSpriteRef final : public values::ObjectBase {
  public:
    explicit FakeSpriteRef(int32_t channel) : ObjectBase(values::sym::kSprite), channel_(channel) {}
    values::String toString() override;
    ObjectBase* duplicate() override {
        addRef();
        return this;
    }
    int32_t channel() const { return channel_; }

  private:
    int32_t channel_;
};

// The movie's part, as the cast sees it; registers itself while it lives.
class FakeHost final : public CastHost {
  public:
    FakeHost();
    ~FakeHost() override;

    MemberTable& memberTable() override { return table; }
    MediaContainer& mediaContainer() override { return media; }
    int32_t tickTime() const override { return tick; }
    bool use565() const override { return use565Flag; }
    void memberChanged(Member& member) override { changed.push_back(&member); }
    values::Datum newScriptObject(int32_t number, int32_t castLib) override;
    void adoptScriptObject(const values::Datum& instance, Member& member) override;
    values::Datum createSprite(SpriteKind kind, Member& member, const values::Datum& spanHolder) override;
    int32_t spriteChannel(const values::Datum& spriteRef) override;

    // Opens `container` as the file `name` in a fresh folder, size check off.
    void openBytes(const Bytes& container);

    MemberTable table;
    MediaContainer media;
    int32_t tick = 0;
    bool use565Flag = true;
    std::vector<Member*> changed;
    std::vector<SpriteKind> spritesMade;
    values::Datum nextScriptObject;
    std::vector<Member*> adopted;
    std::filesystem::path folder;
};

// A fresh, empty folder under the system's temporary folder, removed at the end.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, const Bytes& bytes) const;

  private:
    std::filesystem::path path_;
};

Bytes readAll(const std::filesystem::path& path);

} // namespace kestrel::cast::testing
