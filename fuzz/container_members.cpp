// Fuzzes the game's media: the input is the container carried inside the
// program, the game's movie opens it (every question answered yes, so a
// container of the wrong size is still read) and then every member of the
// game's cast loads from it and unloads again. Seeds: the game's own
// container (fuzz/seeds.sh container_members DIR).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cast/Member.h"
#include "game/GameMovie.h"
#include "platform/EmbeddedMedia.h"
#include "platform/PlatformObject.h"
#include "platform/Window.h"
#include "platform/headless/RecordingWaveOutput.h"
#include "platform/headless/VirtualClock.h"
#include "sound/AudioDevice.h"
#include "values/Datum.h"

namespace {

using namespace kestrel;

class YesWindow final : public platform::Window {
  public:
    void postClose() override {}
    void invalidate(const platform::PixelRect&) override {}
    platform::MessageBoxAnswer messageBox(std::string_view, std::string_view, platform::MessageBoxButtons) override {
        return platform::MessageBoxAnswer::Yes;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool constants = (values::setConstantValues(), true);
    static platform::VirtualClock clock;
    static YesWindow window;
    static platform::PlatformObject platformObject(clock, &window);
    static sound::AudioDevice device(std::make_unique<platform::RecordingWaveOutput>(), 22050, true);
    (void)constants;
    platform::thePlatform = &platformObject;
    sound::theAudioDevice = &device;

    platform::setEmbeddedMedia({data, size});
    {
        game::GameMovie movie;
        movie.open();
        movie.members().forEach([](cast::Member& member) { member.load(); });
        movie.members().unloadAll(true);
    }
    platform::setEmbeddedMedia({});
    return 0;
}
