// Fuzzes the media container: the input is opened as the embedded container
// (validated with every question answered yes), then every member of a small
// fixed cast loads from it and unloads again. Seed: container_open_seed.py
// writes a container whose blocks fit this cast.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cast/BitmapMember.h"
#include "cast/CastHost.h"
#include "cast/MediaContainer.h"
#include "cast/MemberTable.h"
#include "cast/SoundMember.h"
#include "cast/TextMember.h"
#include "platform/Clock.h"
#include "platform/EmbeddedMedia.h"
#include "platform/PlatformObject.h"
#include "platform/Window.h"
#include "platform/headless/RecordingWaveOutput.h"
#include "sound/AudioDevice.h"

namespace {

using namespace kestrel;
using values::Datum;

class YesWindow final : public platform::Window {
  public:
    void postClose() override {}
    void invalidate(const platform::PixelRect&) override {}
    platform::MessageBoxAnswer messageBox(std::string_view, std::string_view, platform::MessageBoxButtons) override {
        return platform::MessageBoxAnswer::Yes;
    }
};

class Host final : public cast::CastHost {
  public:
    cast::MemberTable& memberTable() override { return table; }
    cast::MediaContainer& mediaContainer() override { return media; }
    int32_t tickTime() const override { return 0; }
    bool use565() const override { return true; }
    void memberChanged(cast::Member&) override {}
    Datum newScriptObject(int32_t, int32_t) override { return {}; }
    void adoptScriptObject(const Datum&, cast::Member&) override {}
    Datum createSprite(cast::SpriteKind, cast::Member&, const Datum&) override { return {}; }
    int32_t spriteChannel(const Datum&) override { return 0; }

    cast::MemberTable table;
    cast::MediaContainer media;
};

Datum bitmap(int32_t number, int32_t depth, bool useAlpha, uint32_t offset, uint32_t packed, int32_t unpacked,
             uint32_t alphaPacked = 0, int32_t alphaUnpacked = 0, bool decoder = false) {
    return Datum(new cast::BitmapMember(number, 1, 1, 1, depth, 0, 0, useAlpha, 1, "", "", offset, packed, unpacked,
                                        alphaPacked, alphaUnpacked, decoder),
                 values::adoptRef);
}

// The cast: the blocks of container_open_seed.py, one member each (alpha
// blocks with the picture before them), and a few that reach past them.
void addCast(cast::MemberTable& table) {
    table.addMember(bitmap(1, 8, false, 4, 78, 78));
    table.addMember(bitmap(2, 16, false, 82, 137, 194));
    table.addMember(bitmap(3, 32, true, 219, 38, 118, 1094, 1094));
    table.addMember(bitmap(4, 16, false, 1351, 124, 124, 43, 86, true));
    table.addMember(bitmap(5, 32, true, 1351, 124, 124, 43, 86, true));
    table.addMember(
        Datum(new cast::TextMember(6, 1, 5, 3, 0x2040C0, 0xFFFFFF, "", "", 1518, 988, 1102), values::adoptRef));
    table.addMember(Datum(new cast::SoundMember(7, 1, false, "", "", 2506, 144, 0), values::adoptRef));
    // Whole-container readings: the first block as a picture through the decoder, and a
    // block that inflates to far more than any input could.
    table.addMember(bitmap(8, 16, false, 4, 2000, 2000, 0, 0, true));
    table.addMember(bitmap(9, 16, false, 4, 2500, 8 * 1024 * 1024));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::ManualClock clock;
    static YesWindow window;
    static platform::PlatformObject platformObject(clock, &window);
    static sound::AudioDevice device(std::make_unique<platform::RecordingWaveOutput>(), 22050, true);
    platform::thePlatform = &platformObject;
    sound::theAudioDevice = &device;

    platform::setEmbeddedMedia({data, size});
    {
        Host host;
        cast::setCastHost(&host);
        addCast(host.table);
        host.media.open("fuzz.kmv", static_cast<uint32_t>(size));
        // An empty input counts as no container at all.
        if (host.media.source() != cast::MediaContainer::Source::None || size == 0) {
            host.table.forEach([](cast::Member& member) { member.load(); });
            host.table.purgeMembers(1 << 20);
        }
        host.table.unloadAll(true);
        cast::setCastHost(nullptr);
    }
    platform::setEmbeddedMedia({});
    return 0;
}
