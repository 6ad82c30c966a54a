#pragma once
// The command line of kestrel. Without options a window opens and the game
// plays; --headless runs without a window or sound card on a virtual clock,
// for tests, demos, screenshots and traces.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::app {

struct ScreenshotAt {
    int64_t frame = 0; // after this frame step
    std::filesystem::path file;
};

struct Options {
    bool headless = false;
    int32_t scale = 0; // 0: the largest that fits the desktop
    bool fullscreen = false;
    int32_t depth = 16;      // display: 16 (5-6-5) or 32 bits
    int64_t frames = 0;      // stop after this many frame steps; 0: no limit
    int64_t stopAfterMs = 0; // stop after this much (virtual) time; 0: no limit
    int32_t stepMs = 1;
    int64_t memoryEveryMs = 0; // report the resident memory this often; 0: never
    std::filesystem::path input;
    std::vector<ScreenshotAt> screenshotsAt;
    std::filesystem::path screenshotFolder;
    int64_t every = 1;
    std::filesystem::path recordAudio;
    std::filesystem::path gif;
    std::filesystem::path trace;
    std::filesystem::path record; // the run's replay, written as it goes
    std::filesystem::path replay; // a replay to play (headless)
    std::filesystem::path dataDir;
    bool answerYes = false;
    std::filesystem::path media;
    bool debug = false;
    bool autoplay = false; // the movie's built-in player gives the input
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. On an unknown option, a
// missing or malformed value, or options that do not go together: nothing,
// with `error` set to one line saying what was wrong.
std::optional<Options> parseOptions(const std::vector<std::string_view>& args, std::string& error);

// The text of --help: the options and the keys.
std::string helpText();
// The text of --version.
std::string versionText();

} // namespace kestrel::app
