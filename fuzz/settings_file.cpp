// Fuzzes the game's settings file: the input is written as the settings file
// of a fresh data folder, then the game's movie starts (the settings are
// read), shows every screen that uses them (options and totals, a serve, the
// end of a match) and quits (the settings are written). The file written
// back must hold six whole numbers, whatever was read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "game/GameMovie.h"
#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"
#include "platform/Paths.h"
#include "platform/PlatformObject.h"
#include "platform/headless/VirtualClock.h"
#include "values/Datum.h"

namespace {

constexpr char kFile[] = "torvikset.txt";

const std::filesystem::path& dataFolder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrel_fuzz_settings_" + std::to_string(::getpid()));
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace kestrel;
    values::setConstantValues();
    std::filesystem::create_directories(dataFolder());
    platform::setDataFolder(dataFolder());
    platform::setEmbeddedMedia(media::embeddedMedia());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kestrel;
    static platform::VirtualClock clock;
    static platform::PlatformObject platformObject(clock, nullptr);
    platform::thePlatform = &platformObject;
    {
        std::ofstream file(dataFolder() / kFile, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        game::GameMovie movie;
        movie.open();
        for (const int32_t frame : {1, 54, 55, 56, 57})
            movie.goToFrame(frame);
        movie.quit();
    }
    // Whatever the file held, the game saves six whole numbers.
    std::ifstream saved(dataFolder() / kFile, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    static const std::regex sixNumbers("-?[0-9]+( -?[0-9]+){5}");
    if (!std::regex_match(text, sixNumbers)) std::abort();
    return 0;
}
